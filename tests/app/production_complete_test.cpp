/*
 * Hands finished production records to the main frame and checks what the user is left with: the
 * listed outputs, the status message, the Download button and the focus. The first fixture builds
 * its records by hand. The one derived from it runs a production against a fake service, with the
 * worker under the progress dialog, and the result ends in the same production_complete call.
 * Progress messages are seen on the worker thread while the windows belong to the GUI thread, so a
 * cancel is posted across instead of being made directly.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/notebook.h>

#include <fstream>

#include "app/main_frame.h"
#include "fakes/fake_auphonic.h"
#include "runs/production_runner.h"
#include "sections/preflight.h"
#include "sections/status_area.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "ui/progress_dialog.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::FakeAuphonic;
using testing::ScopedEnv;
using testing::ScriptedPrompts;
using testing::TempDir;
using namespace std::chrono_literals;

const char* const NO_OUTPUTS_LINE = "Production complete, but no downloadable outputs were returned.";

// Copies the rows, so a list taken before a run can be compared with the one after it, and a
// mismatch prints both in full.
std::vector<std::string> list_lines(wxListBox* list) {
    std::vector<std::string> lines;
    for (unsigned i = 0; i < list->GetCount(); ++i) lines.push_back(list->GetString(i).utf8_string());
    return lines;
}

// Cancels the running work as a user does, from the GUI thread.
void press_cancel() {
    // CallAfter only queues the call and returns at once. A worker that needs the cancel to have
    // taken effect must wait on its flag afterwards.
    wxTheApp->CallAfter([] { testing::cancel_progress(); });
}

class ProductionCompleteTest : public ::testing::Test {
protected:
    TempDir home;
    ScopedEnv home_env{"HOME", home.path().c_str()};
    ScopedEnv data_env{"XDG_DATA_HOME", (home.path() / "data").c_str()};
    ScriptedPrompts* prompts = nullptr;
    MainFrame* frame = nullptr;

    void SetUp() override {
        auto scripted = std::make_unique<ScriptedPrompts>();
        // Taken before the move, since the unique_ptr is empty afterwards. The frame receives the
        // object, so this pointer must not be deleted here or used once the frame is gone.
        prompts = scripted.get();
        frame = new MainFrame(false, std::move(scripted));
        frame->session().output_folder = home / "outputs";
        frame->Show();
        frame->Raise();
        testing::pump_events();
        // Starting from the notebook means that a focus later found on the outputs list or the
        // status report button was moved there by the code under test.
        frame->notebook()->SetFocus();
        testing::pump_events();
    }
    void TearDown() override {
        frame->Destroy();
        testing::pump_events(20ms);
    }

    // Builds a record whose three files are treated differently: show.mp3 is complete, show.flac
    // has no download_url and is left out, and the last has nothing but a URL and is listed as
    // "output; size unavailable". Three files thus give two outputs.
    json finished(json extra = json::object()) const {
        json record = {{"uuid", "prod-1"},
                       {"status", 3},
                       {"output_files",
                        {{{"filename", "show.mp3"}, {"size_string", "2 MB"}, {"download_url", "https://h/1"}},
                         {{"filename", "show.flac"}, {"size_string", "9 MB"}},
                         {{"download_url", "https://h/3"}}}}};
        // Replaces or adds whole top-level keys without merging below them, so an output_files
        // entry in extra would take the place of all three files.
        record.update(extra);
        return record;
    }

    wxWindow* focus_after_events() const {
        // Without this pump the focus could still be the one from before the call under test.
        testing::pump_events();
        return wxWindow::FindFocus();
    }
};

TEST_F(ProductionCompleteTest, SavedOutputsAreListedAndTheListTakesTheFocus) {
    // The two underscore keys say what was saved locally: here two files and no failure. Without
    // them, as in the History case of the next test, the same outputs are announced as loaded and
    // not as saved.
    const auto record = finished({{"_local_downloads", {"/a", "/b"}}, {"_download_failures", json::array()}});
    frame->production_complete(record);

    EXPECT_EQ(frame->session().current_production, record);
    EXPECT_EQ(frame->session().outputs_production_uuid, "prod-1");
    ASSERT_EQ(frame->session().outputs.size(), 2u);
    EXPECT_EQ(frame->session().outputs[0]["filename"], "show.mp3");
    EXPECT_EQ(frame->session().outputs[1]["download_url"], "https://h/3");
    EXPECT_EQ(list_lines(frame->status_area().outputs_list()),
              (std::vector<std::string>{"show.mp3; 2 MB", "output; size unavailable"}));
    EXPECT_EQ(frame->status_area().outputs_list()->GetSelection(), 0);
    EXPECT_TRUE(frame->status_area().download_button()->IsEnabled());
    EXPECT_EQ(frame->status_message(),
              "Production complete. 2 outputs saved automatically in " + (home / "outputs").string() + ".");
    EXPECT_EQ(focus_after_events(), frame->status_area().outputs_list());
}

TEST_F(ProductionCompleteTest, FocusFollowsFailuresAndWarnings) {
    struct Case {
        std::string name;
        json extra;
        std::string message_end;
        bool on_list;
    };
    // Each case has two outputs to list, so Download stays enabled throughout. A failed download
    // sends the focus to the status report button, where the details are; a warning alone leaves
    // it on the list.
    const std::vector<Case> cases = {
        {"loaded from History", json::object(), "Loaded 2 outputs. Select one to download it.", true},
        {"a failure",
         {{"_local_downloads", {"/a"}}, {"_download_failures", {"show.flac: Download failed: reset"}}},
         "1 output could not be downloaded; use Open status report for details. show.flac: Download failed: "
         "reset",
         false},
        {"a warning",
         {{"_local_downloads", {"/a", "/b"}}, {"warning_message", "Clipping."}},
         "Auphonic returned a warning. Press Alt+J to read the production report.",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one frame, so the focus is reset each time; otherwise a case could pass
        // on the focus left by the one before.
        frame->notebook()->SetFocus();
        testing::pump_events();
        frame->production_complete(finished(c.extra));
        const std::string& message = frame->status_message();
        // Sizes are unsigned, so a message shorter than the expected ending would make the
        // subtraction below wrap around.
        ASSERT_GE(message.size(), c.message_end.size());
        EXPECT_EQ(message.substr(message.size() - c.message_end.size()), c.message_end);
        EXPECT_TRUE(frame->status_area().download_button()->IsEnabled());
        // Both branches are cast because a list pointer and a button pointer have no common type
        // for the conditional operator.
        EXPECT_EQ(focus_after_events(),
                  c.on_list ? static_cast<wxWindow*>(frame->status_area().outputs_list())
                            : static_cast<wxWindow*>(frame->status_area().open_status_button()));
    }
}

TEST_F(ProductionCompleteTest, NoDownloadableOutputsDisablesDownload) {
    frame->production_complete(finished({{"_local_downloads", {"/a"}}}));  // enables Download first
    ASSERT_TRUE(frame->status_area().download_button()->IsEnabled());

    // The only file has a name but no download_url, so nothing can be listed. The outputs of the
    // first call must be replaced, not kept, and the production's uuid is still taken over.
    frame->production_complete({{"uuid", "prod-2"}, {"output_files", {{{"filename", "pending.mp3"}}}}});

    EXPECT_TRUE(frame->session().outputs.empty());
    EXPECT_EQ(frame->session().outputs_production_uuid, "prod-2");
    EXPECT_EQ(list_lines(frame->status_area().outputs_list()), std::vector<std::string>{NO_OUTPUTS_LINE});
    EXPECT_FALSE(frame->status_area().download_button()->IsEnabled());
    EXPECT_EQ(frame->status_message(), NO_OUTPUTS_LINE);
    EXPECT_EQ(focus_after_events(), frame->status_area().open_status_button());
}

TEST_F(ProductionCompleteTest, PreflightAsksOnceAndReturnsTheAnswer) {
    // Answers are used in this order, one for each question, so the first preflight gets yes and
    // the second no.
    prompts->message_answers = {Prompts::Answer::yes, Prompts::Answer::no};
    EXPECT_TRUE(preflight(*frame, "talk.wav"));
    EXPECT_FALSE(preflight(*frame, "3 batch files, each as a separate production"));
    ASSERT_EQ(prompts->asked.size(), 2u);
    EXPECT_EQ(prompts->asked[0].kind, "message");
    EXPECT_EQ(prompts->asked[0].title, "Confirm Auphonic upload");
    EXPECT_EQ(prompts->asked[0].text,
              "The app will upload talk.wav and any programme information or cover artwork you selected to "
              "Auphonic "
              "for online processing. Auphonic account credits may apply. Continue?");
    // The description is put into the sentence as given, so a caller may pass a phrase in place of
    // a file name as long as it reads well after "upload".
    EXPECT_EQ(prompts->asked[1].text.rfind(
                  "The app will upload 3 batch files, each as a separate production and", 0),
              0u);
}

// The runner under the progress dialog, as the production pages use it.
class RunnerUnderDialogTest : public ProductionCompleteTest {
protected:
    // Stands before the service, which is built on its path. The recording can use home because
    // members of the base class are built first.
    TempDir service_files;
    FakeAuphonic service{service_files.path()};
    std::filesystem::path recording = home / "talk.wav";

    void SetUp() override {
        // Has to come first, as it creates the frame whose session is filled in below.
        ProductionCompleteTest::SetUp();
        frame->session().service_endpoint = {service.api_base(), service.ca_file().string()};
        frame->session().api_key = "test-key";
        std::ofstream(recording, std::ios::binary) << std::string(3000, 'r');
        service.set_presets(json::array(
            {{{"preset_name", "Talk"}, {"uuid", "p1"}, {"output_files", {{{"format", "mp3"}}}}}}));
    }

    // Runs one Singletrack-like production; `on_update` sees every message on
    // the worker thread, with the dialog's cancel flag.
    void run(const std::function<void(const std::string&, const CancelFlag&)>& on_update = {}) {
        // Asked for only here, after SetUp has put the fake service's endpoint and the key into
        // the session.
        auto client = frame->client();
        auto create = [client] { return client->create_single("Talk", "p1", json::object(), std::nullopt); };
        auto upload = [client, path = recording](const std::string& uuid, const ProgressCallback& progress) {
            client->upload_single(uuid, path, progress);
        };
        auto worker = process_worker(client, create, upload, frame->session().output_folder, true, 5ms);
        frame->run_short(
            "Singletrack production progress",
            [worker, on_update](const CancelFlag& cancel, const ProgressUpdate& update) {
                // Each message goes to the dialog first and then to the test. An on_update that
                // blocks therefore holds up the worker with the message already handed over.
                return worker(cancel, [&](const std::string& message) {
                    update(message);
                    if (on_update) on_update(message, cancel);
                });
            },
            [this](const std::any& result) {
                // The cast must name the exact type the worker put into the result, or it throws
                // std::bad_any_cast. A cancelled run does not get here, which is why it leaves the
                // outputs alone.
                frame->production_complete(std::any_cast<ProductionRecord>(result));
            });
    }
};

TEST_F(RunnerUnderDialogTest, AFinishedRunListsTheSavedFile) {
    run();
    EXPECT_EQ(frame->status_message(), "Production complete. 1 output saved automatically in " +
                                           frame->session().output_folder.string() + ".");
    EXPECT_EQ(list_lines(frame->status_area().outputs_list()),
              std::vector<std::string>{"Talk.mp3; 1000 bytes"});
    // The list row comes from the record, so this check is what shows that the file reached the
    // disk.
    EXPECT_TRUE(std::filesystem::exists(frame->session().output_folder / "Talk.mp3"));
    EXPECT_EQ(focus_after_events(), frame->status_area().outputs_list());
}

TEST_F(RunnerUnderDialogTest, CancelDuringTheUploadLeavesTheOutputsUnchanged) {
    const auto before = list_lines(frame->status_area().outputs_list());
    // Cancel is pressed as the upload opens, which breaks the upload off.
    run([&](const std::string& message, const CancelFlag& cancel) {
        if (message != "Uploading talk.wav.") return;
        press_cancel();
        // Holds the worker until the GUI thread has handled Cancel, so the upload goes on with the
        // flag already set. The limit turns a lost cancel into a failure instead of a hang.
        EXPECT_TRUE(cancel.wait_for(10s));
    });
    EXPECT_EQ(frame->status_message(), "Operation cancelled safely.");
    EXPECT_EQ(list_lines(frame->status_area().outputs_list()), before);
    EXPECT_FALSE(frame->session().current_production);
    int uploads = 0;
    int starts = 0;
    for (const auto& request : service.requests()) {
        // The comparison adds 1 when the path contains the name and 0 when it does not.
        uploads += request.path.find("/upload.json") != std::string::npos;
        starts += request.path.find("/start.json") != std::string::npos;
    }
    // The cancel may stop the upload before or after its request reaches the service, so 0 and 1
    // are both right. A start request after the cancel is wrong in either case.
    EXPECT_LE(uploads, 1);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(focus_after_events(), frame->status_area().open_status_button());
}

}  // namespace
}  // namespace tarnwick
