// Windows of ours while the user works in another program (a fake activation
// state stands in for the desktop's): none opens, is raised or takes the
// focus; the main window asks for attention and its status line says what
// waits; on the user's return the waiting windows open in the order asked.
#include "ui/window_gate.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/main_frame.h"
#include "support/gui_test_support.h"
#include "support/temp_dir.h"
#include "ui/notify.h"
#include "ui/progress_dialog.h"
#include "ui/prompts.h"
#include "ui/reading_dialog.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using testing::ScopedEnv;
using testing::TempDir;

// Every top-level window of ours that is shown or given the focus, in order,
// with whether the user was away at that moment; each dialog shown is ended
// once it is up, as a user's answer would end it.
class WindowWatch : public wxEventFilter {
public:
    explicit WindowWatch(const bool& away) : away_(away) { wxEvtHandler::AddFilter(this); }
    ~WindowWatch() override { wxEvtHandler::RemoveFilter(this); }

    struct Seen {
        std::string title;
        bool while_away;
        // Other dialogs of ours on the screen as it opened.
        int beside = 0;
        std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
    };
    std::vector<Seen> shown;
    std::vector<Seen> focused;

    int FilterEvent(wxEvent& event) override {
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (event.GetEventType() == wxEVT_SHOW && window && window->IsTopLevel() &&
            static_cast<wxShowEvent&>(event).IsShown()) {
            int beside = 0;
            for (wxWindow* top : wxTopLevelWindows)
                if (top != window && dynamic_cast<wxDialog*>(top) && top->IsShown()) ++beside;
            shown.push_back({window->GetLabel().utf8_string(), away_, beside});
            // A progress window ends with its work.
            auto* dialog = dynamic_cast<wxDialog*>(window);
            if (dialog && !dynamic_cast<ProgressDialog*>(window)) {
                wxWeakRef<wxDialog> ended(dialog);
                dialog->CallAfter([ended] {
                    if (ended && ended->IsModal()) ended->EndModal(wxID_CANCEL);
                });
            }
        }
        if (event.GetEventType() == wxEVT_SET_FOCUS && window) {
            if (wxWindow* top = wxGetTopLevelParent(window); top && top != wxTheApp->GetTopWindow())
                focused.push_back({top->GetLabel().utf8_string(), away_});
        }
        return Event_Skip;
    }

private:
    const bool& away_;
};

// Runs `then` once after `delay`, from the event loop: the flows under test
// run nested loops of their own, inside which the test's checks must run.
class Later {
public:
    void at(std::chrono::milliseconds delay, std::function<void()> then) {
        auto& timer = *timers_.emplace_back(std::make_unique<wxTimer>());
        timer.Bind(wxEVT_TIMER, [then = std::move(then)](wxTimerEvent&) { then(); });
        timer.StartOnce(static_cast<int>(delay.count()));
    }

private:
    std::vector<std::unique_ptr<wxTimer>> timers_;
};

bool urgent(wxWindow* window) {
    return gtk_window_get_urgency_hint(GTK_WINDOW(window->GetHandle()));
}

class WindowGateTest : public ::testing::Test {
protected:
    TempDir home;
    ScopedEnv home_env{"HOME", home.path().c_str()};
    ScopedEnv data_env{"XDG_DATA_HOME", (home.path() / ".local/share").c_str()};
    ScopedEnv config_env{"XDG_CONFIG_HOME", (home.path() / ".config").c_str()};
    bool away = false;
    MainFrame* frame = nullptr;

    void SetUp() override {
        set_activity_probe([this] { return away; });
        // The real dialogs, so that the gate before them is what is tested.
        frame = new MainFrame(false);
        wxTheApp->SetTopWindow(frame);
        frame->Show();
        testing::pump_events();
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        testing::pump_events(20ms);
        set_activity_probe({});
    }

    // The toolkit asks for attention only for a window that is not active:
    // another window takes the focus, as the other program's would.
    wxFrame* go_to_other_program() {
        auto* other = new wxFrame(nullptr, wxID_ANY, "Other program");
        other->Show();
        other->Raise();
        testing::pump_events_until([&] { return !frame->IsActive(); });
        away = true;
        return other;
    }
};

TEST_F(WindowGateTest, WaitingWindowsOpenInOrderOnlyOnceTheUserIsBack) {
    wxFrame* other = go_to_other_program();
    WindowWatch watch(away);
    std::vector<std::string> steps;
    bool done = false;
    frame->CallAfter([&] {
        const Prompts::Answer answer =
            frame->prompts().message_box(frame, "1 production from an earlier session was not finished.",
                                         "Unfinished productions", Prompts::Style::yes_no);
        steps.push_back(answer == Prompts::Answer::no ? "question dismissed" : "question answered");
        ReadingDialog report(frame, "Batch processing report", "2 files.");
        frame->prompts().show_modal(report);
        steps.push_back("report closed");
        done = true;
    });
    Later later;
    later.at(1500ms, [&] {
        EXPECT_TRUE(watch.shown.empty());
        EXPECT_TRUE(watch.focused.empty());
        EXPECT_TRUE(steps.empty());
        EXPECT_EQ(frame->status_message(),
                  "A question is waiting: Unfinished productions. Switch to Tarnwick to answer it.");
        EXPECT_TRUE(urgent(frame));
        EXPECT_TRUE(window_waiting());
        away = false;
    });
    ASSERT_TRUE(testing::pump_events_until([&] { return done; }, 10s));
    ASSERT_EQ(watch.shown.size(), 2u);
    EXPECT_EQ(watch.shown[0].title, "Unfinished productions");
    EXPECT_EQ(watch.shown[1].title, "Batch processing report");
    for (const auto& seen : watch.shown) EXPECT_FALSE(seen.while_away) << seen.title;
    for (const auto& seen : watch.focused) EXPECT_FALSE(seen.while_away) << seen.title;
    EXPECT_EQ(steps, (std::vector<std::string>{"question dismissed", "report closed"}));
    // What the note stood in for is back, without being said again.
    EXPECT_EQ(frame->status_message(), "Ready.");
    other->Destroy();
}

TEST(WaitingNotes, SayWhatWaitsInASentence) {
    const struct {
        std::string note;
        const char* expected;
    } cases[] = {
        {waiting_question_note("Unfinished productions"),
         "A question is waiting: Unfinished productions. Switch to Tarnwick to answer it."},
        {waiting_window_note("Batch processing report"),
         "The batch processing report is ready. Switch to Tarnwick to read it."},
        // A name keeps its capital.
        {waiting_window_note("Tarnwick update"),
         "The Tarnwick update is ready. Switch to Tarnwick to read it."},
        {waiting_chooser_note("Choose files for batch processing"),
         "A window is waiting: Choose files for batch processing. Switch to Tarnwick to use it."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.note, c.expected);
}

// Windows asked for by unrelated work while the user is away (an update
// offer, then a batch's report) open in the order asked, although the later
// caller waits inside the earlier one's loop; each caller gets its own answer.
TEST_F(WindowGateTest, WindowsFromUnrelatedWorkOpenInTheOrderAsked) {
    wxFrame* other = go_to_other_program();
    WindowWatch watch(away);
    std::vector<std::string> returned;
    frame->CallAfter([&] {
        frame->prompts().message_box(frame, "Tarnwick 2.1 is ready. Install it now?", "Tarnwick update",
                                     Prompts::Style::yes_no);
        returned.push_back("update offer");
    });
    Later later;
    later.at(400ms, [&] {
        ReadingDialog report(frame, "Batch processing report", "2 files.");
        EXPECT_EQ(frame->prompts().show_modal(report), wxID_CANCEL);
        returned.push_back("report");
    });
    later.at(700ms, [&] {
        frame->prompts().message_box(frame, "Could not save the report.", "Report", Prompts::Style::error);
        returned.push_back("error");
    });
    later.at(1500ms, [&] {
        EXPECT_TRUE(watch.shown.empty());
        EXPECT_TRUE(window_waiting());
        // The latest note is on the status line; the first one was said.
        EXPECT_EQ(frame->status_message(), "The report is ready. Switch to Tarnwick to read it.");
        away = false;
    });
    ASSERT_TRUE(testing::pump_events_until([&] { return returned.size() == 3; }, 10s));
    ASSERT_EQ(watch.shown.size(), 3u);
    EXPECT_EQ(watch.shown[0].title, "Tarnwick update");
    EXPECT_EQ(watch.shown[1].title, "Batch processing report");
    EXPECT_EQ(watch.shown[2].title, "Report");
    for (const auto& seen : watch.shown) {
        EXPECT_FALSE(seen.while_away) << seen.title;
        // One at a time: each opened after the one before had closed.
        EXPECT_EQ(seen.beside, 0) << seen.title;
    }
    EXPECT_FALSE(window_waiting());
    EXPECT_EQ(frame->status_message(), "Ready.");
    other->Destroy();
}

// The second window of a flow asked for after the user left again waits too,
// with its own note.
TEST_F(WindowGateTest, AWindowAskedForAfterTheUserLeftAgainWaitsWithItsOwnNote) {
    WindowWatch watch(away);
    bool done = false;
    frame->CallAfter([&] {
        frame->prompts().message_box(frame, "Saved.", "Options", Prompts::Style::information);
        away = true;
        ReadingDialog report(frame, "Batch processing report", "2 files.");
        frame->prompts().show_modal(report);
        done = true;
    });
    Later later;
    later.at(1000ms, [&] {
        EXPECT_EQ(frame->status_message(),
                  "The batch processing report is ready. Switch to Tarnwick to read it.");
        EXPECT_EQ(watch.shown.size(), 1u);
        if (!watch.shown.empty()) EXPECT_EQ(watch.shown[0].title, "Options");
        away = false;
    });
    ASSERT_TRUE(testing::pump_events_until([&] { return done; }, 10s));
    ASSERT_EQ(watch.shown.size(), 2u);
    EXPECT_FALSE(watch.shown[1].while_away);
}

// Work under a progress window: quick work shows none; work that goes on
// shows it after a second, once a status said just before has been said,
// and never while the user is away.
TEST_F(WindowGateTest, AProgressWindowOpensOnlyForLongerWorkAndNotWhileTheUserIsAway) {
    struct Case {
        const char* what;
        std::chrono::milliseconds work;
        bool away_meanwhile;
        const char* status_before;
        bool window_expected;
    };
    const Case cases[] = {
        {"quick work", 100ms, false, nullptr, false},
        {"work of two seconds", 2000ms, false, nullptr, true},
        {"work of two seconds while away", 2000ms, true, nullptr, false},
        {"work of five seconds after a status", 5000ms, false, "API key saved securely. Loading presets now.",
         true},
    };
    for (const Case& c : cases) {
        // Earlier statuses are said by now.
        testing::pump_events_until([] { return std::chrono::steady_clock::now() >= announcements_said_by(); },
                                   15s);
        if (c.status_before) frame->set_status(c.status_before);
        const auto status_said = announcements_said_by();
        WindowWatch watch(away);
        away = c.away_meanwhile;
        const auto started = std::chrono::steady_clock::now();
        const auto result =
            frame->run_short("Loading presets", [&c](const CancelFlag&, const ProgressUpdate&) {
                std::this_thread::sleep_for(c.work);
                return std::any(1);
            });
        away = false;
        EXPECT_TRUE(result.has_value()) << c.what;
        EXPECT_EQ(!watch.shown.empty(), c.window_expected) << c.what;
        for (const auto& seen : watch.shown) {
            EXPECT_FALSE(seen.while_away) << c.what;
            EXPECT_GE(seen.at - started, 1s) << c.what;
            EXPECT_GE(seen.at, status_said) << c.what;
        }
        if (!c.window_expected) {
            EXPECT_LT(std::chrono::steady_clock::now() - started, c.work + 1s) << c.what;
        }
        testing::pump_events();
    }
}

// Closing the program while windows wait dismisses them unseen (answering
// nothing for the user) and then closes. Last: the program stays closing.
TEST_F(WindowGateTest, ClosingWhileWindowsWaitDismissesThemAndCloses) {
    WindowWatch watch(away);
    away = true;
    std::optional<Prompts::Answer> answer;
    wxWeakRef<MainFrame> alive(frame);
    frame->CallAfter([&] {
        answer =
            frame->prompts().message_box(frame, "Install it now?", "Tarnwick update", Prompts::Style::yes_no);
    });
    Later later;
    // A report that waits behind it, inside its loop, is dismissed too.
    std::optional<int> report_result;
    later.at(300ms, [&] {
        ReadingDialog report(frame, "Batch processing report", "2 files.");
        report_result = frame->prompts().show_modal(report);
    });
    later.at(600ms, [&] {
        EXPECT_TRUE(window_waiting());
        frame->Close();
    });
    ASSERT_TRUE(testing::pump_events_until([&] { return !alive; }, 5s));
    frame = nullptr;
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, Prompts::Answer::no);
    EXPECT_EQ(report_result, wxID_CANCEL);
    EXPECT_TRUE(program_closing());
    EXPECT_TRUE(watch.shown.empty());
}

}  // namespace
}  // namespace tarnwick
