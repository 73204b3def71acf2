/*
 * Runs small pieces of work under the progress dialog and checks what is shown, spoken, focused
 * and returned when they finish, fail or are cancelled. The work runs on a worker thread while the
 * dialog keeps the GUI thread in its modal loop. Tests therefore look at windows through CallAfter
 * and store what they find in local variables, which they read once the dialog has closed. A
 * recording screen reader takes the place of real speech, so the order and number of announcements
 * can be compared exactly.
 */
#include "ui/progress_dialog.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/main_frame.h"
#include "platform/speech_output.h"
#include "sections/status_area.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "ui/notify.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using testing::ScopedEnv;
using testing::TempDir;

// A screen reader that accepts everything and remembers what it was given.
class RecordingScreenReader : public platform::SpeechOutput, public platform::SpeechSelector {
public:
    std::vector<std::string> spoken() {
        // The lock and the copy let a test read the list while another thread may still be adding
        // to it.
        std::lock_guard lock(mutex_);
        return spoken_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        spoken_.clear();
    }
    bool is_system_output() override { return false; }
    platform::SpeechResult speak(const std::string& text, bool) override {
        std::lock_guard lock(mutex_);
        spoken_.push_back(text);
        return platform::SpeechResult::accepted;
    }
    // Braille is accepted but not recorded, so a message sent both ways counts once in spoken().
    platform::SpeechResult braille(const std::string&) override { return platform::SpeechResult::accepted; }
    std::shared_ptr<platform::SpeechOutput> first_available_output() override {
        // This form of shared_ptr points at the reader without owning it: the owner it shares is
        // empty, so nothing is deleted when the last copy goes. That is needed because the reader
        // is a static object.
        return std::shared_ptr<platform::SpeechOutput>(std::shared_ptr<void>(), this);
    }

private:
    std::mutex mutex_;
    std::vector<std::string> spoken_;
};

// Must run on the GUI thread, since it walks the live windows. A dialog that exists but is not yet
// modal is passed over, so null also means "not opened yet".
ProgressDialog* open_progress_dialog() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<ProgressDialog*>(window); dialog && dialog->IsModal()) return dialog;
    }
    return nullptr;
}

// Presses Cancel the way a click does, from the GUI thread; before the
// window has opened, Escape, which the held-back window takes.
void press_cancel() {
    wxTheApp->CallAfter([] {
        if (ProgressDialog* dialog = open_progress_dialog()) {
            // The event is made by hand and given straight to the button, so it arrives even when
            // the button is disabled. That is how a second press can be tried after the first.
            wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
            click.SetEventObject(dialog->cancel_button());
            dialog->cancel_button()->ProcessWindowEvent(click);
            return;
        }
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        wxTheApp->GetTopWindow()->ProcessWindowEvent(escape);
    });
}

// From the worker's thread: waits until the window has opened, which it does
// only once the work has gone on for a moment.
bool await_window() {
    // Shared with the queued calls because one of them may run after this function has given up
    // and returned, when a plain local variable would be gone.
    auto open = std::make_shared<std::atomic<bool>>(false);
    // 200 looks at 50 ms each bound the wait at about 10 seconds. After that the result is false,
    // so the caller's check fails instead of the test hanging.
    for (int look = 0; look < 200 && !*open; ++look) {
        wxTheApp->CallAfter([open] { *open = open_progress_dialog() != nullptr; });
        std::this_thread::sleep_for(50ms);
    }
    return *open;
}

const char* const CANCEL_MESSAGE =
    "Cancellation requested. Waiting for the current network step to finish safely.";

class ProgressDialogTest : public ::testing::Test {
protected:
    TempDir home;
    ScopedEnv home_env{"HOME", home.path().c_str()};
    ScopedEnv data_env{"XDG_DATA_HOME", (home.path() / "data").c_str()};
    // The GUI thread keeps its selector for the life of the process, so the
    // screen reader it leads to must live as long.
    static inline RecordingScreenReader reader;
    MainFrame* frame = nullptr;

    void SetUp() override {
        reader.clear();
        // Installed before the frame is built, so a selector made at any point in the test leads
        // to the recording reader.
        platform::set_speech_selector_factory(
            [] { return std::unique_ptr<platform::SpeechSelector>(new ForwardingSelector(reader)); });
        frame = new MainFrame(false, std::make_unique<testing::ScriptedPrompts>());
        frame->Show();
        testing::pump_events();
    }
    void TearDown() override {
        platform::set_speech_selector_factory(nullptr);
        frame->Destroy();
        testing::pump_events(20ms);
    }

    // The factory must hand over an object that its receiver will delete, which the static reader
    // must not be. This small forwarder can be deleted, as it holds only a reference.
    struct ForwardingSelector : platform::SpeechSelector {
        explicit ForwardingSelector(RecordingScreenReader& r) : reader(r) {}
        std::shared_ptr<platform::SpeechOutput> first_available_output() override {
            return reader.first_available_output();
        }
        RecordingScreenReader& reader;
    };
};

TEST_F(ProgressDialogTest, MessagesAreShownAndAnnouncedInOrderBeforeTheDialogCloses) {
    std::string last_label;
    auto result = frame->run_short("Loading presets", [&](const CancelFlag&, const ProgressUpdate& update) {
        // A message given before the window opens may be spoken twice, as the next test shows.
        // Waiting first keeps the expected list at one entry for each message.
        EXPECT_TRUE(await_window());
        update("One.");
        update("Two.");
        update("Three.");
        // Queued after the three updates, so it reads the label they left behind. It also needs
        // the dialog to be still open, because the pointer is used without a check.
        wxTheApp->CallAfter(
            [&] { last_label = open_progress_dialog()->message_text()->GetLabel().utf8_string(); });
        return std::any(7);
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(std::any_cast<int>(*result), 7);
    EXPECT_EQ(last_label, "Three.");
    EXPECT_EQ(reader.spoken(), (std::vector<std::string>{"One.", "Two.", "Three."}));
    // A run that succeeds leaves the status line alone; any message about the result is up to the
    // caller.
    EXPECT_EQ(frame->status_message(), "Ready.");
}

// A window that opens while its messages are still being spoken cuts them
// off: the latest is said again after the window's own reading, unless a
// newer message came meanwhile.
TEST_F(ProgressDialogTest, TheMessageTheOpeningWindowCutOffIsSaidAgain) {
    const std::string uploading = "Uploading take1.wav.";
    const std::string lost =
        "Connection lost while uploading take1.wav. Trying again in 45 seconds (attempt 4 of 4).";
    struct Case {
        const char* what;
        std::vector<std::string> before;  // given before the window opened
        const char* newer;                // given just after it opened, or nothing
        std::vector<std::string> expected;
    };
    // In this order: the first two start when earlier speech is over; the
    // window never waits for more than a few seconds.
    const Case cases[] = {
        {"a short message, said by then", {"One."}, nullptr, {"One."}},
        // Only the latest: it says where the work stands.
        {"two messages cut off", {lost, uploading}, nullptr, {lost, uploading, uploading}},
        {"a newer message after the window",
         {lost},
         "Uploading take1.wav: 10 percent.",
         {lost, "Uploading take1.wav: 10 percent."}},
    };
    // Speech from earlier tests may still count as being said, and the first case expects none to
    // be pending when it starts. The wait ends as soon as that time has passed, or after 15
    // seconds.
    testing::pump_events_until([] { return std::chrono::steady_clock::now() >= announcements_said_by(); },
                               15s);
    for (const Case& c : cases) {
        reader.clear();
        auto result = frame->run_short("Uploading", [&](const CancelFlag&, const ProgressUpdate& update) {
            // These come before the window is there, so they are the ones its opening can cut off.
            for (const std::string& message : c.before) update(message);
            EXPECT_TRUE(await_window()) << c.what;
            if (c.newer) update(c.newer);
            // Keeps the window open long enough for a repeat to be spoken. In the first and third
            // cases the same pause shows that no repeat comes.
            std::this_thread::sleep_for(1500ms);
            return std::any(1);
        });
        EXPECT_TRUE(result.has_value()) << c.what;
        EXPECT_EQ(reader.spoken(), c.expected) << c.what;
    }
}

// The overview line appears with its first text, shows the latest one for
// review and is never announced; the messages still are.
TEST_F(ProgressDialogTest, TheOverviewLineShowsTheLatestTextWithoutAnnouncingIt) {
    // The dialog needs its work at construction, but the function that sets the overview line
    // comes from the finished dialog. This shared holder bridges the gap: the work captures it
    // empty, and it has to be filled before run() starts the worker.
    auto overview = std::make_shared<ProgressUpdate>();
    std::string shown;
    bool visible = false;
    ProgressDialog dialog(frame, "Batch processing progress",
                          [&, overview](const CancelFlag&, const ProgressUpdate& update) {
                              EXPECT_TRUE(await_window());
                              update("Batch file 1 of 2: a.wav.");
                              (*overview)("Uploading a.wav, file 1 of 2. 0 files processing at Auphonic.");
                              (*overview)("No file is uploading. 1 file processing at Auphonic.");
                              wxTheApp->CallAfter([&] {
                                  wxStaticText* line = open_progress_dialog()->overview_text();
                                  shown = line->GetLabel().utf8_string();
                                  visible = line->IsShown();
                              });
                              return std::any();
                          });
    // Read before run(), while the line has not yet been given any text.
    const bool hidden_at_first = !dialog.overview_text()->IsShown();
    *overview = dialog.state_line();
    dialog.run();
    EXPECT_TRUE(hidden_at_first);
    EXPECT_TRUE(visible);
    EXPECT_EQ(shown, "No file is uploading. 1 file processing at Auphonic.");
    EXPECT_EQ(reader.spoken(), (std::vector<std::string>{"Batch file 1 of 2: a.wav."}));
}

TEST_F(ProgressDialogTest, CancelPressedTwiceActsOnceAndDropsTheResult) {
    bool success_called = false;
    bool button_enabled_after = true;
    auto result = frame->run_short(
        "Loading presets",
        [&](const CancelFlag& cancel, const ProgressUpdate&) {
            // Both presses are queued before the worker waits, and the GUI thread handles them in
            // turn. The cancel message appears only once in the spoken list below, so the second
            // press did nothing.
            press_cancel();
            press_cancel();
            EXPECT_TRUE(cancel.wait_for(10s));
            wxTheApp->CallAfter(
                [&] { button_enabled_after = open_progress_dialog()->cancel_button()->IsEnabled(); });
            // The work returns a value in spite of the cancel. Since this call does not ask to
            // keep partial results, the value must be dropped and the success function must not
            // run.
            return std::any(std::string("finished anyway"));
        },
        [&](const std::any&) { success_called = true; });
    EXPECT_FALSE(result.has_value());
    EXPECT_FALSE(success_called);
    EXPECT_FALSE(button_enabled_after);
    EXPECT_EQ(frame->status_message(), "Operation cancelled safely.");
    EXPECT_EQ(reader.spoken(), (std::vector<std::string>{CANCEL_MESSAGE, "Operation cancelled safely."}));
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), frame->status_area().open_status_button());
}

// The disabled button cannot keep the focus while the worker finishes its
// step: the focus moves to the progress text, which says what happens.
TEST_F(ProgressDialogTest, AfterCancelTheFocusRestsOnTheProgressText) {
    bool focus_on_text = false;
    bool toolkit_focus_on_text = false;
    frame->run_short("Loading presets", [&](const CancelFlag& cancel, const ProgressUpdate&) {
        press_cancel();
        EXPECT_TRUE(cancel.wait_for(10s));
        // The flag can be seen as set while the cancel handler is still busy on the GUI thread. A
        // queued call runs only after that handler has returned, so it finds the focus where the
        // handler left it.
        wxTheApp->CallAfter([&] {
            wxStaticText* text = open_progress_dialog()->message_text();
            focus_on_text = wxWindow::FindFocus() == text;
            // GTK is asked separately, because the focus wxWidgets reports and the one the toolkit
            // widget holds could differ.
            toolkit_focus_on_text = gtk_widget_is_focus(static_cast<GtkWidget*>(text->GetHandle()));
        });
        std::this_thread::sleep_for(100ms);
        return std::any();
    });
    EXPECT_TRUE(focus_on_text);
    EXPECT_TRUE(toolkit_focus_on_text);
    EXPECT_EQ(frame->status_message(), "Operation cancelled safely.");
}

// A worker whose transfer the cancel request broke off is cancelled, not failed.
TEST_F(ProgressDialogTest, ATransferEndedByCancelIsACancellation) {
    // The return type is written out because a function that only throws would otherwise be
    // deduced to return void.
    auto result = frame->run_short("Downloading output",
                                   [&](const CancelFlag& cancel, const ProgressUpdate&) -> std::any {
                                       press_cancel();
                                       cancel.wait_for(10s);
                                       // This exception type ends in the same status text and
                                       // speech as work that returns normally after a cancel.
                                       throw OperationCancelled();
                                   });
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(frame->status_message(), "Operation cancelled safely.");
    EXPECT_EQ(reader.spoken(), (std::vector<std::string>{CANCEL_MESSAGE, "Operation cancelled safely."}));
}

TEST_F(ProgressDialogTest, CloseRequestIsVetoedAndActsAsCancel) {
    bool still_open_after_close = false;
    auto result = frame->run_short("Loading history", [&](const CancelFlag& cancel, const ProgressUpdate&) {
        EXPECT_TRUE(await_window());
        // Close() has to run on the GUI thread. Its effect on the worker is the cancel flag, just
        // as with the button.
        wxTheApp->CallAfter([] { open_progress_dialog()->Close(); });
        EXPECT_TRUE(cancel.wait_for(10s));
        // The dialog must still be there while the worker runs.
        std::this_thread::sleep_for(100ms);
        // Queued after the close request was handled, so finding a modal dialog here shows that
        // the request was refused; otherwise the pointer would be null.
        wxTheApp->CallAfter([&] { still_open_after_close = open_progress_dialog() != nullptr; });
        return std::any();
    });
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(still_open_after_close);
    EXPECT_EQ(frame->status_message(), "Operation cancelled safely.");
}

TEST_F(ProgressDialogTest, AnErrorWinsOverCancellation) {
    auto result = frame->run_short("Downloading output",
                                   [&](const CancelFlag& cancel, const ProgressUpdate&) -> std::any {
                                       press_cancel();
                                       cancel.wait_for(10s);
                                       // An exception other than OperationCancelled counts as a
                                       // real failure. Its text reaches the status line although a
                                       // cancel was requested, so the user learns what went wrong.
                                       throw std::runtime_error("The download failed: connection reset.");
                                   });
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(frame->status_message(), "The download failed: connection reset.");
}

TEST_F(ProgressDialogTest, AnErrorOfAnyTypeReachesTheStatusLine) {
    auto result = frame->run_short("Loading presets",
                                   [](const CancelFlag&, const ProgressUpdate&) -> std::any { throw 42; });
    EXPECT_FALSE(result.has_value());
    // The thrown int is not a std::exception and carries no text to show, so a general message
    // takes its place.
    EXPECT_EQ(frame->status_message(), "An unexpected error stopped the operation.");
}

TEST_F(ProgressDialogTest, KeepPartialLetsACancelledResultThrough) {
    struct Case {
        bool keep_partial;
        bool returns_value;
        bool expect_result;
    };
    // Only the first case delivers a result: the caller keeps partial results and the work
    // returned one. In the second the work returns an empty std::any, which means that there is
    // nothing to keep. In the third there is a value, but the caller did not ask for it. Both
    // count as plain cancellations.
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        int successes = 0;
        auto result = frame->run_short(
            "Downloading production files",
            [&](const CancelFlag& cancel, const ProgressUpdate&) {
                press_cancel();
                cancel.wait_for(10s);
                return c.returns_value ? std::any(3) : std::any();
            },
            [&](const std::any&) { ++successes; }, c.keep_partial);
        EXPECT_EQ(result.has_value(), c.expect_result) << c.keep_partial << c.returns_value;
        // The success function follows the returned result: it runs once when a value comes
        // through and not at all otherwise.
        EXPECT_EQ(successes, c.expect_result ? 1 : 0);
        if (!c.expect_result) {
            EXPECT_EQ(frame->status_message(), "Operation cancelled safely.");
        }
    }
}

}  // namespace
}  // namespace tarnwick
