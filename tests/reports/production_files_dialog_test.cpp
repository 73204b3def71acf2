// The files of one production opened from History, against the local test
// service through a host of the test's own: one file saved under a name the
// user chooses, never over an existing file, or all of them into the outputs
// folder; each outcome in the dialog's own status field.
#include "reports/production_files_dialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include <fstream>
#include <functional>

#include "support/files.h"
#include "support/host_with_service.h"

namespace tarnwick {
namespace {

using testing::FakeAuphonic;
using testing::read_file;

// Each test queues its answers inside the dialog callback and checks files and recorded prompts
// once the dialog has closed.
class FilesDialogTest : public testing::HostWithServiceTest {
protected:
    // Opens the files dialog of a production with `names` and lets `act` use it.
    void with_dialog(const std::vector<std::string>& names,
                     const std::function<void(ProductionFilesDialog&)>& act) {
        ProductionFilesDialog dialog(host,
                                     service.production(service.add_production_with_files("Show", names)));
        // Queued before show_modal(), which is what runs it. The dialog is a local variable, so
        // `act` must not keep the reference beyond its own call.
        prompts->dialog_answers.push_back([&](wxDialog& shown) {
            act(dynamic_cast<ProductionFilesDialog&>(shown));
            return int(wxID_CANCEL);
        });
        host.prompts().show_modal(dialog);
    }
};

// The outputs folder already holds a show.mp3, so the suggested name has to move on to "show
// (2).mp3". The user then picks another place altogether, and the file must go there while the
// existing one keeps its content.
TEST_F(FilesDialogTest, SavesOneFileUnderAFreeSuggestedName) {
    const auto folder = host.session().output_folder;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "show.mp3") << "mine";
    const auto target = data.locations.home_folder / "chosen.mp3";
    with_dialog({"show.mp3"}, [&](ProductionFilesDialog& dialog) {
        // With a single file there is nothing to gain from saving all, so that button is hidden.
        EXPECT_FALSE(dialog.download_all_button()->IsShown());
        EXPECT_EQ(dialog.status_field()->GetValue(), "Choose a file.");
        prompts->path_answers.push_back(target);
        dialog.on_download();
        EXPECT_EQ(dialog.status_field()->GetValue().utf8_string(), "Saved: " + target.string());
    });
    // Entry 0 is the files dialog itself; entry 1 is the question for a path.
    const auto& save = prompts->asked.at(1);
    EXPECT_EQ(save.title, "Save production file");
    EXPECT_EQ(save.text, (folder / "show (2).mp3").string());
    EXPECT_EQ(read_file(target), FakeAuphonic::pattern_content("show.mp3", 100));
    EXPECT_EQ(read_file(folder / "show.mp3"), "mine");
}

// The chosen path is taken, so the download must stop before any request is sent and the status
// must stay as it was.
TEST_F(FilesDialogTest, RefusesAnExistingNameAndDownloadsNothing) {
    const auto target = data.locations.home_folder / "taken.mp3";
    std::ofstream(target) << "keep me";
    with_dialog({"show.mp3"}, [&](ProductionFilesDialog& dialog) {
        prompts->path_answers.push_back(target);
        prompts->message_answers.push_back(Prompts::Answer::ok);
        // Drops whatever was requested earlier, so that the empty list below speaks for
        // on_download() alone.
        service.clear_requests();
        dialog.on_download();
        EXPECT_EQ(dialog.status_field()->GetValue(), "Choose a file.");
        EXPECT_TRUE(service.requests().empty());
    });
    // The files dialog, the question for a path and the message, in that order.
    ASSERT_EQ(prompts->asked.size(), 3u);
    EXPECT_EQ(prompts->asked[2].title, "File not replaced");
    EXPECT_EQ(prompts->asked[2].text, "That file already exists. Choose a different name.");
    EXPECT_EQ(read_file(target), "keep me");
}

TEST_F(FilesDialogTest, ShowsADownloadFailureInItsOwnField) {
    with_dialog({"gone.mp3"}, [&](ProductionFilesDialog& dialog) {
        // The path needs the uuid of the production that with_dialog() has just added, which is
        // the last one in the list.
        service.script("GET", "/download/" + service.production_uuids().back() + "/gone.mp3",
                       testing::Fault::raw(404, "missing", "text/plain"));
        prompts->path_answers.push_back(data.locations.home_folder / "gone.mp3");
        // Kept for comparison: the failure must show in the dialog and leave the status of the
        // host untouched.
        const std::string status_before = host.status_message();
        dialog.on_download();
        EXPECT_FALSE(dialog.status_field()->GetValue().IsEmpty());
        EXPECT_NE(dialog.status_field()->GetValue(), "Choose a file.");
        EXPECT_EQ(host.status_message(), status_before);
    });
    // A failed download must leave no file behind under the chosen name.
    EXPECT_FALSE(std::filesystem::exists(data.locations.home_folder / "gone.mp3"));
}

// Two of the three files share a name, so the second is saved as "a (2).mp3" instead of replacing
// the first.
TEST_F(FilesDialogTest, SavesAllIntoTheOutputsFolderAndBecomesTheCurrentProduction) {
    const auto folder = host.session().output_folder;
    with_dialog({"a.mp3", "a.mp3", "c.ogg"}, [&](ProductionFilesDialog& dialog) {
        EXPECT_TRUE(dialog.download_all_button()->IsShown());
        dialog.on_download_all();
        EXPECT_EQ(dialog.status_field()->GetValue().utf8_string(),
                  "Saved 3 files in " + folder.string() + ".");
    });
    EXPECT_EQ(read_file(folder / "a.mp3"), FakeAuphonic::pattern_content("a.mp3", 100));
    EXPECT_EQ(read_file(folder / "a (2).mp3"), FakeAuphonic::pattern_content("a.mp3", 100));
    EXPECT_EQ(read_file(folder / "c.ogg"), FakeAuphonic::pattern_content("c.ogg", 100));
    ASSERT_TRUE(host.session().current_production);
    // One entry for each saved file, with the repeated name counted twice.
    EXPECT_EQ((*host.session().current_production)["_local_downloads"].size(), 3u);
}

}  // namespace
}  // namespace tarnwick
