/*
 * Calls the page's own handlers for choosing and starting a recording, then checks the controls,
 * the session, the status line and the requests that the local test service received. Answers to
 * choosers and questions are queued in `prompts` before the handler that asks for them runs. One
 * fixture template holds the steps shared by two fixtures: a bare page shows what is refused
 * before anything is sent, while a page in the main window carries a production through to its
 * outputs or its failure.
 */
#include "sections/singletrack_page.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <fstream>

#include "app/main_frame.h"
#include "sections/preset_area.h"
#include "sections/status_area.h"
#include "settings/preferences.h"
#include "support/frame_with_service.h"
#include "support/gui_test_support.h"
#include "support/host_with_service.h"

namespace tarnwick {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Converts to UTF-8 explicitly, so comparisons with string literals do not depend on the current
// locale.
std::string text(const wxString& value) {
    return value.utf8_string();
}

// What the tests do on the Singletrack page, over either fixture: `Fixture`
// gives `data`, `service` and `prompts`, the derived test gives `page()`.
template <class Fixture>
class SingletrackFixture : public Fixture {
protected:
    // Set while the fixture is constructed, so `data.locations` must be ready in the base's
    // constructor; a home folder changed later in `SetUp` would not be seen here. `this->` is
    // needed because the base depends on the template parameter.
    std::filesystem::path recordings = this->data.locations.home_folder / "Recordings";

    void SetUp() override {
        Fixture::SetUp();
        std::filesystem::create_directories(recordings);
    }

    // The helpers below ask for the page at each use instead of storing it, because it may not
    // exist until the derived `SetUp` has finished.
    virtual SingletrackPage& page() = 0;

    // The temporary stream closes at the end of its statement, so the file is complete on disk
    // when the path is returned. The production test compares the 2048 bytes with the size of the
    // uploaded part, so the two numbers must change together.
    std::filesystem::path recording(const std::string& name) {
        auto path = recordings / name;
        std::ofstream(path, std::ios::binary) << std::string(2048, 'a');
        return path;
    }
    // The answer has to be queued first, because the handler asks for the path during the call.
    void choose(const std::filesystem::path& path) {
        this->prompts->path_answers.push_back(path);
        page().on_choose_single();
    }
    // The cast gives null if the letter leads to another kind of control, and the tests use the
    // result unchecked, so a changed shortcut shows up as a crash here.
    wxTextCtrl* file_text() { return dynamic_cast<wxTextCtrl*>(page().shortcut_target('L')); }
    wxTextCtrl* title() { return dynamic_cast<wxTextCtrl*>(page().shortcut_target('T')); }
    // Focus changes may only take effect once events are handled, so the loop runs briefly before
    // the focus is read.
    wxWindow* focus() {
        testing::pump_events(50ms);
        return wxWindow::FindFocus();
    }
};

// The page on its own, in front of a host of the test's own that holds a key
// for the local test service.
class SingletrackPageTest : public SingletrackFixture<testing::HostWithServiceTest> {
protected:
    void SetUp() override {
        SingletrackFixture::SetUp();
        // The parent frame owns the page and deletes it with its other children, so the fixture
        // keeps a plain pointer and must not delete it.
        page_ = new SingletrackPage(host.frame(), host);
        host.frame()->Raise();
    }
    SingletrackPage& page() override { return *page_; }

    SingletrackPage* page_ = nullptr;
};

// Productions run from the page in the main window, whose shared area lists
// their outputs and takes the focus after a failure.
class SingletrackProductionTest : public SingletrackFixture<testing::FrameWithServiceTest> {
protected:
    void SetUp() override {
        SingletrackFixture::SetUp();
        frame->session().api_key = "test-key";
        // A wait step of 5 ms keeps the polling of a run from slowing the tests.
        frame->session().poll_wait_step = 5ms;
    }
    SingletrackPage& page() override { return frame->singletrack(); }
};

TEST_F(SingletrackPageTest, ChoosingARecordingFillsAnEmptyTitleAndRemembersItsFolder) {
    choose(recording("interview.final.wav"));
    EXPECT_EQ(prompts->asked.back().title, "Choose audio or video file");
    EXPECT_EQ(text(file_text()->GetValue()), "interview.final.wav");
    // Only the last extension is dropped, so the inner dot of "interview.final.wav" survives.
    EXPECT_EQ(text(title()->GetValue()), "interview.final");
    EXPECT_EQ(host.status_message(), "Selected interview.final.wav.");
    EXPECT_EQ(host.session().input_folder, recordings);
    EXPECT_EQ(load_preferences()["last_input_folder"], recordings.string());

    // The title is no longer empty, so a second choice replaces the file but leaves the title as
    // it was.
    choose(recording("second.mp3"));
    EXPECT_EQ(text(file_text()->GetValue()), "second.mp3");
    EXPECT_EQ(text(title()->GetValue()), "interview.final");
}

TEST_F(SingletrackPageTest, CancellingTheChooserChangesNothing) {
    // An empty optional stands for a chooser closed without a choice.
    prompts->path_answers.push_back(std::nullopt);
    page().on_choose_single();
    EXPECT_FALSE(page().choices().recording);
    EXPECT_EQ(text(file_text()->GetValue()), "No file selected");
    EXPECT_EQ(host.status_message(), "Ready.");
}

TEST_F(SingletrackPageTest, AFolderThatCannotBeRememberedIsReportedButKept) {
    // A file stands where the data folder should be created.
    std::filesystem::create_directories(data.locations.data_folder.parent_path().parent_path());
    // The parent of the data folder becomes a plain file, so creating the data folder below it
    // must fail. The grandparent is created first, since otherwise the stream could not open and
    // the file would silently be missing.
    std::ofstream(data.locations.data_folder.parent_path()) << "not a folder";
    choose(recording("talk.wav"));
    // A result of 0 from `rfind` with start position 0 means "starts with". The rest of the
    // message is the cause of the failure, which can differ between systems.
    EXPECT_EQ(host.status_message().rfind(
                  "Your file selection is ready, but its folder could not be saved for next time: ", 0),
              0u);
    EXPECT_EQ(host.session().input_folder, recordings);
    EXPECT_TRUE(page().choices().recording);
}

TEST_F(SingletrackPageTest, StartChecksNameTheProblemAndFocusTheControlToFix) {
    service.clear_requests();
    // No recording chosen.
    title()->SetValue("Episode");
    page().on_start_single();
    EXPECT_EQ(host.status_message(), "Choose an existing input file.");
    EXPECT_EQ(focus(), page().shortcut_target('B'));

    // A recording deleted after it was chosen.
    choose(recording("gone.wav"));
    // The page still holds the path it was given, so the check at start has to look at the disk
    // again and not rely on the earlier choice.
    std::filesystem::remove(*page().choices().recording);
    page().on_start_single();
    EXPECT_EQ(host.status_message(), "Choose an existing input file.");

    // A title of spaces only.
    choose(recording("here.wav"));
    // The recording exists this time, which leaves the title as the only problem: three spaces
    // trim to nothing and count as no title.
    title()->SetValue("   ");
    page().on_start_single();
    EXPECT_EQ(host.status_message(), "Enter a production title.");
    EXPECT_EQ(focus(), title());

    EXPECT_TRUE(service.requests().empty());
    // Without a main window nothing would reach the service anyway: the page
    // must not have asked for a client or a run.
    EXPECT_EQ(host.clients_made, 0);
    EXPECT_TRUE(host.short_runs.empty());
}

TEST_F(SingletrackPageTest, DecliningTheUploadSendsNothing) {
    choose(recording("talk.wav"));
    // Choosing the file has already filled the title with "talk", so the start passes its checks
    // and reaches the question answered here.
    prompts->message_answers.push_back(Prompts::Answer::no);
    service.clear_requests();
    page().on_start_single();
    EXPECT_EQ(host.status_message(), "Upload cancelled before any file was sent.");
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(host.clients_made, 0);
    EXPECT_TRUE(host.short_runs.empty());
}

TEST_F(SingletrackProductionTest, AProductionWithCustomSettingsRunsToTheDownloadedFiles) {
    const auto path = recording("talk.wav");
    choose(path);
    // The outer spaces must be gone in the request, which is checked below as "Weekly talk".
    title()->SetValue("  Weekly talk  ");
    page().set_algorithms({{"denoise", true}, {"denoisemethod", "dynamic"}});
    // The artist has to end up beside the title in the same `metadata` object; neither may replace
    // the other.
    page().set_programme({{"metadata", {{"artist", "Sam"}}}, {"image", ""}});
    prompts->message_answers.push_back(Prompts::Answer::yes);
    service.clear_requests();

    // The checks follow without pumping events, so they rely on this call returning only after the
    // run has ended.
    page().on_start_single();

    ASSERT_EQ(frame->session().outputs.size(), 1u) << frame->status_message();
    EXPECT_EQ(frame->status_area().outputs_list()->GetCount(), 1u);
    EXPECT_TRUE(frame->status_area().download_button()->IsEnabled());
    ASSERT_TRUE(frame->session().current_production);
    // A default-constructed iterator is the end position, so being unequal to it means that the
    // folder holds at least one entry.
    const auto saved = std::filesystem::directory_iterator(frame->session().output_folder);
    EXPECT_NE(saved, std::filesystem::directory_iterator()) << "nothing was downloaded";

    // The manual entry sends no preset; the page's choices reach the service.
    auto requests = service.requests();
    auto create = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
        return r.method == "POST" && r.path == "/api/productions.json";
    });
    ASSERT_NE(create, requests.end());
    const json body = json::parse(create->body);
    EXPECT_FALSE(body.contains("preset"));
    EXPECT_EQ(body["metadata"]["title"], "Weekly talk");
    EXPECT_EQ(body["metadata"]["artist"], "Sam");
    EXPECT_EQ(body["algorithms"]["denoisemethod"], "dynamic");
    auto upload = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
        return r.path.find("/upload.json") != std::string::npos;
    });
    ASSERT_NE(upload, requests.end());
    ASSERT_FALSE(upload->parts.empty());
    // The part carries the bare file name, without the local folder.
    EXPECT_EQ(upload->parts[0].filename, "talk.wav");
    EXPECT_EQ(upload->parts[0].size, 2048u);
}

TEST_F(SingletrackProductionTest, TheChosenPresetAndAnOutputOverrideReachTheService) {
    service.set_presets(json::array({{{"preset_name", "Podcast speech"},
                                      {"uuid", "preset-podcast"},
                                      {"output_files", {{{"format", "mp3"}, {"bitrate", 192}}}}}}));
    frame->load_all_presets();
    // Two entries are the manual one at index 0 and the loaded preset at index 1, which is
    // selected next. `SetSelection` sends no event, so the start has to work from the control's
    // state.
    ASSERT_EQ(frame->preset_choice(PresetSection::singletrack)->GetCount(), 2u) << frame->status_message();
    frame->preset_choice(PresetSection::singletrack)->SetSelection(1);
    page().set_output(json{{"format", "flac"}});
    choose(recording("talk.wav"));
    prompts->message_answers.push_back(Prompts::Answer::yes);
    // Drops the requests made while loading presets, so that `requests[0]` below is the first one
    // of the production.
    service.clear_requests();

    page().on_start_single();

    ASSERT_EQ(frame->session().outputs.size(), 1u) << frame->status_message();
    EXPECT_EQ(frame->session().outputs[0]["format"], "flac");
    auto requests = service.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(json::parse(requests[0].body)["preset"], "preset-podcast");
    auto replaced = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
        return r.method == "POST" && r.path.find("/output_files.json") != std::string::npos;
    });
    ASSERT_NE(replaced, requests.end());
    // The override replaces the preset's output list as a whole: one flac entry, with nothing left
    // of the mp3 at bitrate 192.
    EXPECT_EQ(json::parse(replaced->body), json::array({{{"format", "flac"}}}));
}

TEST_F(SingletrackProductionTest, AServiceFailureEndsInTheStatusLineWithNothingListed) {
    choose(recording("talk.wav"));
    prompts->message_answers.push_back(Prompts::Answer::yes);
    // The reply has HTTP status 200, so the failure can only be recognised from `error_message` in
    // its body.
    service.script("POST", "productions.json",
                   testing::Fault::reply(200, {{"error_message", "Not enough credits."}}));
    page().on_start_single();
    EXPECT_NE(frame->status_message().find("Not enough credits."), std::string::npos)
        << frame->status_message();
    EXPECT_TRUE(frame->session().outputs.empty());
    EXPECT_FALSE(frame->status_area().download_button()->IsEnabled());
    EXPECT_EQ(focus(), frame->status_area().open_status_button());
}

}  // namespace
}  // namespace tarnwick
