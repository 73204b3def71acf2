/*
 * Runs the download of a selected output from the list line to the file on disk, with a fake
 * service and scripted prompts in place of the real ones. The selected line's index picks the
 * entry of the session's outputs, so the tests fill both. Answers must be queued before
 * on_download() is called, because it asks for them while it runs and returns only when the
 * download has ended. The tests then read the status message, the prompts asked, the requests the
 * service saw and the files left behind.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/toplevel.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/main_frame.h"
#include "sections/status_area.h"
#include "support/files.h"
#include "support/frame_with_service.h"
#include "support/gui_test_support.h"
#include "ui/progress_dialog.h"

namespace tarnwick {
namespace {

using testing::FakeAuphonic;
using testing::read_file;

class DownloadTest : public testing::FrameWithServiceTest {
protected:
    // The output as the service describes it; its download_url tells the failure test which
    // request to script.
    nlohmann::json output;

    void SetUp() override {
        // Must come first: the frame and the service used below belong to the base fixture.
        FrameWithServiceTest::SetUp();
        frame->session().api_key = "test-key";
        const std::string uuid = service.add_done_production("Episode", "episode.mp3", 4096);
        output = service.production(uuid)["output_files"][0];
        frame->session().outputs = {output};
        frame->status_area().outputs_list()->Set(wxArrayString(1, wxString("episode.mp3")));
        frame->status_area().download_button()->Enable();
        testing::pump_events();
    }
};

TEST_F(DownloadTest, SavesTheSelectedOutputUnderTheChosenName) {
    frame->status_area().outputs_list()->SetSelection(0);
    const auto destination = data.locations.home_folder / "saved as.mp3";
    prompts->path_answers.push_back(destination);

    frame->status_area().on_download();

    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].title, "Save completed output");
    // The proposal is the output's own name in the outputs folder, whatever the user then picks.
    EXPECT_EQ(prompts->asked[0].text, (frame->session().output_folder / "episode.mp3").string());
    EXPECT_EQ(frame->status_message(), "Download complete. Saved as saved as.mp3.");
    EXPECT_EQ(read_file(destination), FakeAuphonic::pattern_content("episode.mp3", 4096));
    // The focus is read only after pending events have been handled.
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), frame->status_area().outputs_list());
}

TEST_F(DownloadTest, TheChooserIsOfferedOnlyASafeLastComponent) {
    // Only the part after the last slash survives. The long name has 300 + 4 = 304 characters and
    // is cut to 251 + 4 = 255, the usual limit for a file name on Linux, with its extension kept.
    const std::pair<std::string, std::string> cases[] = {
        {"../../escape.mp3", "escape.mp3"},
        {"/etc/abs.mp3", "abs.mp3"},
        {std::string(300, 'n') + ".mp3", std::string(251, 'n') + ".mp3"},
    };
    for (const auto& [service_name, proposed] : cases) {
        SCOPED_TRACE(service_name);
        prompts->asked.clear();
        frame->session().outputs[0]["filename"] = service_name;
        frame->status_area().outputs_list()->SetSelection(0);
        // No path means the chooser was cancelled, so each case ends before a download starts.
        prompts->path_answers.push_back(std::nullopt);
        frame->status_area().on_download();
        ASSERT_EQ(prompts->asked.size(), 1u);
        EXPECT_EQ(prompts->asked[0].text, (frame->session().output_folder / proposed).string());
    }
}

// Every output may already sit in the outputs folder from the automatic
// download: the chooser proposes the next free name, never the taken one.
TEST_F(DownloadTest, TheChooserProposesANameThatIsStillFree) {
    std::filesystem::create_directories(frame->session().output_folder);
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // name is chosen. Counting starts at 2, which gives "episode (2).mp3".
    std::ofstream(frame->session().output_folder / "episode.mp3") << "downloaded before";
    frame->session().outputs[0]["filename"] = "episode.mp3";
    frame->status_area().outputs_list()->SetSelection(0);
    prompts->path_answers.push_back(std::nullopt);
    frame->status_area().on_download();
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].text, (frame->session().output_folder / "episode (2).mp3").string());
}

TEST_F(DownloadTest, NothingSelectedAsksForASelection) {
    // The list still shows one line while the session has no outputs, so index 0 must not be used
    // to look one up.
    frame->session().outputs.clear();
    frame->status_area().outputs_list()->Set(
        wxArrayString(1, wxString("No outputs loaded. Complete a production or load one from History.")));
    frame->status_area().outputs_list()->SetSelection(0);  // the placeholder line
    frame->status_area().on_download();
    EXPECT_EQ(frame->status_message(), "Select a downloadable output first.");
    EXPECT_TRUE(prompts->asked.empty());
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), frame->status_area().outputs_list());
}

TEST_F(DownloadTest, CancellingTheChooserChangesNothing) {
    frame->status_area().outputs_list()->SetSelection(0);
    prompts->path_answers.push_back(std::nullopt);
    // Forgets earlier requests, so that the empty list below speaks for this download alone.
    service.clear_requests();
    frame->status_area().on_download();
    EXPECT_EQ(frame->status_message(), "Ready.");
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(DownloadTest, AnExistingDestinationIsNeverTouched) {
    frame->status_area().outputs_list()->SetSelection(0);
    const auto destination = data.locations.home_folder / "keep.mp3";
    std::ofstream(destination) << "precious";
    prompts->path_answers.push_back(destination);
    service.clear_requests();

    frame->status_area().on_download();

    EXPECT_EQ(
        frame->status_message(),
        "That destination already exists. Choose a new file name; existing files are never overwritten.");
    EXPECT_EQ(read_file(destination), "precious");
    // The destination is checked before the service is contacted, so a refused name costs no
    // request.
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(DownloadTest, WithoutAKeyNothingIsSent) {
    frame->session().api_key.reset();
    frame->status_area().outputs_list()->SetSelection(0);
    prompts->path_answers.push_back(data.locations.home_folder / "new.mp3");
    // Returns OK without storing a key, so the download still has none after Options closes and
    // must give up.
    prompts->dialog_answers.push_back([](wxDialog&) { return int(wxID_OK); });  // Options, closed at once
    service.clear_requests();
    frame->status_area().on_download();
    // The order matters: the chooser comes first, and Options opens only once a destination is
    // known.
    ASSERT_EQ(prompts->asked.size(), 2u);
    EXPECT_EQ(prompts->asked[1].title, "Tarnwick options");
    EXPECT_EQ(frame->status_message(), "Save an Auphonic API key in Options first.");
    EXPECT_FALSE(std::filesystem::exists(data.locations.home_folder / "new.mp3"));
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(DownloadTest, AFailedDownloadLeavesNoFileAndReportsWhy) {
    frame->status_area().outputs_list()->SetSelection(0);
    const auto destination = data.locations.home_folder / "broken.mp3";
    prompts->path_answers.push_back(destination);
    const std::string url = output["download_url"].get<std::string>();
    // Cuts the path out of the URL: the search starts just behind the double slash, so the next
    // slash found is the one that ends the host name.
    const std::string path = url.substr(url.find("/", url.find("//") + 2));
    // Cut off part of the way, then gone when it is tried again (after the first real wait).
    service.script("GET", path, testing::Fault::reset_after(1000));
    service.script("GET", path, testing::Fault::raw(404, "<html>Not found</html>", "text/html"));

    frame->status_area().on_download();

    EXPECT_NE(frame->status_message().find("."), std::string::npos);
    // With start position 0, rfind matches only at the beginning, so this means "does not start
    // with".
    EXPECT_EQ(frame->status_message().rfind("Download complete", 0), std::string::npos)
        << frame->status_message();
    EXPECT_FALSE(std::filesystem::exists(destination));
    EXPECT_FALSE(std::filesystem::exists(destination.string() + ".part")) << "no part file is left";
    testing::pump_events();
    // After a failure the focus goes to the status report button, not back to the list as after a
    // success.
    EXPECT_EQ(wxWindow::FindFocus(), frame->status_area().open_status_button());
}

// Cancel in the middle of a slow download ends it promptly and keeps nothing.
TEST_F(DownloadTest, CancelDuringTheDownloadLeavesNoFile) {
    using namespace std::chrono_literals;
    const std::string uuid = service.add_done_production("Long", "long.mp3", 8 * 1024 * 1024);
    frame->session().outputs = {service.production(uuid)["output_files"][0]};
    frame->status_area().outputs_list()->SetSelection(0);
    // A folder of its own, empty at first, so that any file in it must come from this download.
    const auto folder = data.locations.home_folder / "saved";
    std::filesystem::create_directories(folder);
    const auto destination = folder / "long.mp3";
    prompts->path_answers.push_back(destination);
    service.set_throttle(256 * 1024);

    // Once the first bytes are on disk, press Cancel as a user would.
    std::atomic<bool> pressed = false;
    std::atomic<bool> done = false;
    // A second thread is needed because on_download() keeps this one busy until the download ends.
    std::thread user([&] {
        // The part file beside it.
        while (!done && std::filesystem::is_empty(folder)) std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(300ms);
        // Skips the press when the download has already ended, as there would be nothing left to
        // cancel.
        if (done) return;
        // wxWidgets windows belong to the main thread, so the press is handed over to it.
        wxTheApp->CallAfter([&] { pressed = testing::cancel_progress(); });
    });
    frame->status_area().on_download();
    // Ends the waiting loop if no file ever appeared; without it join() would wait for ever.
    done = true;
    user.join();
    service.set_throttle(0);

    EXPECT_TRUE(pressed);
    EXPECT_EQ(frame->status_message(), "Operation cancelled safely.");
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace tarnwick
