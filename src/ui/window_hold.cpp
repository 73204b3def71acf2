#include "ui/window_hold.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <chrono>

#include "ui/notify.h"
#include "ui/window_gate.h"

namespace tarnwick {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds OPEN_AFTER{1000};
// Messages that follow each other without a pause do not keep the window
// back for longer.
constexpr std::chrono::milliseconds OPEN_AT_THE_LATEST{5000};
constexpr int LOOK_MILLISECONDS = 50;

// Keeps keys and clicks from every control while no window stands in front.
class InputHold : public wxEventFilter {
public:
    InputHold() { wxEvtHandler::AddFilter(this); }
    ~InputHold() override { wxEvtHandler::RemoveFilter(this); }

    bool asked = false;
    bool escaped = false;

    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN) {
            asked = true;
            if (static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE) escaped = true;
            return Event_Processed;
        }
        if (type == wxEVT_KEY_UP || type == wxEVT_CHAR || type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP ||
            type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_UP ||
            type == wxEVT_MIDDLE_DOWN || type == wxEVT_MIDDLE_UP || type == wxEVT_CONTEXT_MENU)
            return Event_Processed;
        return Event_Skip;
    }
};

}  // namespace

WindowHold hold_window_back(const std::function<bool()>& ended) {
    const Clock::time_point start = Clock::now();
    InputHold input;
    WindowHold outcome;
    auto due = [&] {
        if (ended()) return true;
        if (input.asked) return outcome.open = true;
        const Clock::time_point now = Clock::now();
        if (now - start < OPEN_AFTER) return false;
        const bool speaking = now < announcements_said_by();
        if (speaking && now - start < OPEN_AT_THE_LATEST) return false;
        // A window of ours never opens in front of the program the user works in.
        outcome.open = !another_program_active();
        outcome.speech_cut = outcome.open && speaking;
        return outcome.open;
    };
    if (due()) {
        outcome.escaped = input.escaped;
        return outcome;
    }
    wxGUIEventLoop loop;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (due()) loop.Exit();
    });
    look.Start(LOOK_MILLISECONDS);
    loop.Run();
    look.Stop();
    outcome.escaped = input.escaped;
    return outcome;
}

}  // namespace tarnwick
