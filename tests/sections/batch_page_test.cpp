// A batch run from the Batch page of the main window against the local test
// service: the progress dialog, the summary in the status line and the report.
#include "sections/batch_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <fstream>

#include "app/main_frame.h"
#include "sections/status_area.h"
#include "support/frame_with_service.h"
#include "support/gui_test_support.h"
#include "ui/readable_list.h"
#include "ui/reading_dialog.h"

namespace tarnwick {
namespace {

using json = nlohmann::json;
using testing::Fault;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Drives the Batch page through its own handlers. Prompts are answered from queues, so each answer
// must be queued before the handler that asks for it is called.
class BatchPageTest : public testing::FrameWithServiceTest {
protected:
    // Built from the base class's data when the fixture is constructed; the folder itself exists
    // only after SetUp.
    std::filesystem::path recordings = data.locations.home_folder / "Recordings";

    void SetUp() override {
        FrameWithServiceTest::SetUp();
        std::filesystem::create_directories(recordings);
        frame->session().api_key = "test-key";
        // A short wait between status polls keeps a run of several productions quick.
        frame->session().poll_wait_step = 5ms;
    }

    // Casting to a reference throws std::bad_cast if the section is of another type, so a mismatch
    // fails the test at once and no null pointer gets through.
    BatchPage& page() { return dynamic_cast<BatchPage&>(frame->section(SectionKind::batch)); }

    void add(const std::vector<std::string>& names) {
        std::vector<std::filesystem::path> paths;
        for (const auto& name : names) {
            paths.push_back(recordings / name);
            // The temporary stream closes at the end of the statement, so each 2048-byte file is
            // complete before the page is told of it.
            std::ofstream(paths.back(), std::ios::binary) << std::string(2048, 'a');
        }
        prompts->paths_answers.push_back(paths);
        page().on_add_batch_files();
    }

    // Starts the run, confirms the upload and returns the report shown at its end.
    std::string run_batch() {
        // Filled by the dialog answer below, which holds it by reference. It stays empty if no
        // report is shown, and the caller's text checks then fail.
        std::string report;
        prompts->message_answers.push_back(Prompts::Answer::yes);
        prompts->dialog_answers.push_back([&report](wxDialog& dialog) {
            report = dynamic_cast<ReadingDialog&>(dialog).text_field()->GetValue().utf8_string();
            return int(wxID_CANCEL);
        });
        // The report is read right after this call, so the whole run, with its closing dialog, has
        // to happen inside it.
        page().on_start_batch();
        return report;
    }
};

TEST_F(BatchPageTest, ThreeFilesWithTheSecondFailingEndInASummaryAndAReport) {
    // The page must be the visible one, as a control on a hidden page could not hold the focus
    // checked at the end.
    frame->notebook()->SetSelection(int(SectionKind::batch));
    add({"one.wav", "two.wav", "three.wav"});
    // The second creation is refused.
    service.script("POST", "productions.json", Fault::reply(400, {{"error_message", "Bad title."}}).after(1));
    const auto outputs = frame->session().output_folder;

    const std::string report = run_batch();

    // Index 1 because an entry is recorded before the upload question; add() has already asked for
    // the files.
    EXPECT_EQ(prompts->asked[1].text,
              "The app will upload 3 batch files, each as a separate production to Auphonic for online "
              "processing. Auphonic account credits may apply. Continue?");
    // Three files less the one refused creation leave 2 completed, with one saved output each.
    EXPECT_EQ(frame->status_message(),
              "Batch finished. 2 completed, 1 failed, and 2 outputs were saved in " + outputs.string() + ".");
    EXPECT_EQ(prompts->asked.back().title, "Batch processing report");
    // three.wav follows directly on one.wav's output, which shows that the refusal of the second
    // file neither stopped the batch nor put two.wav among the completed files.
    EXPECT_THAT(report,
                HasSubstr("Requested: 3\nCompleted: 2\nFailed: 1\nCancelled: No\n\nCompleted files\none.wav\n"
                          "Saved: " +
                          (outputs / "one.mp3").string() +
                          "\nthree.wav\nSaved: " + (outputs / "three.mp3").string()));
    // The blank line before the heading is part of the check. The reason for the failure is
    // matched separately, so wording around the service's message may vary.
    EXPECT_THAT(report, HasSubstr("\n\nFailed files\ntwo.wav: "));
    EXPECT_THAT(report, HasSubstr("Bad title."));
    // The report only names the outputs; these two checks look for the files on disk.
    EXPECT_TRUE(std::filesystem::exists(outputs / "one.mp3"));
    EXPECT_TRUE(std::filesystem::exists(outputs / "three.mp3"));
    // A batch leaves the outputs area and the latest production alone.
    EXPECT_FALSE(frame->session().current_production);
    EXPECT_FALSE(frame->status_area().download_button()->IsEnabled());
    // Focus changes can arrive as events after the dialog has closed, so they are processed before
    // the focus is read.
    testing::pump_events(50ms);
    EXPECT_EQ(wxWindow::FindFocus(), page().shortcut_target('G'));
    // The list is kept for another run.
    EXPECT_EQ(page().choices().files.size(), 3u);
    // The page's choices and the visible list are separate, so both are checked; the failed file
    // stays in them too.
    EXPECT_EQ(page().file_list()->row_count(), 3u);
}

}  // namespace
}  // namespace tarnwick
