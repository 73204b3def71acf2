/*
 * Lets tests drive real windows from the GUI thread without the application's main loop. The two
 * pump functions repeat one processing step with short sleeps, either until a condition holds or
 * for a fixed time. A modal dialog blocks its caller, so the test's action is run from a timer
 * inside the dialog's own loop. The remaining helpers walk the window tree or send events straight
 * to a window, whose handlers have run by the time the call returns.
 */
#include "support/gui_test_support.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <thread>

#include "ui/progress_dialog.h"

namespace tarnwick::testing {

namespace {

void process_pending() {
    wxTheApp->ProcessPendingEvents();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        while (loop->Pending()) loop->Dispatch();
    } else {
        // Outside a running loop there is nothing to dispatch with, so a temporary one is made
        // active until the end of this block; the idle pass inside the block still runs under it.
        wxEventLoop temporary;
        wxEventLoopActivator activate(&temporary);
        while (temporary.Pending()) temporary.Dispatch();
        wxTheApp->ProcessIdle();
    }
    wxTheApp->ProcessIdle();
}

}  // namespace

bool pump_events_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // Asks once more, because the condition may have come true since the loop's check.
        if (std::chrono::steady_clock::now() > deadline) return done();
        process_pending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void pump_events(std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        process_pending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int run_modal(wxDialog& dialog, const std::function<void()>& act) {
    constexpr int POLL_MILLISECONDS = 50;
    constexpr int LIMIT_TICKS = 100;
    wxTimer poll;
    int ticks = 0;
    bool acted = false;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // 100 ticks of 50 ms give about five seconds; the next tick ends the dialog, so a test
        // cannot hang on it.
        if (++ticks > LIMIT_TICKS) {
            dialog.EndModal(MODAL_TIMED_OUT);
            return;
        }
        wxWindow* focus = wxWindow::FindFocus();
        if (!acted && focus != nullptr && wxGetTopLevelParent(focus) == &dialog) {
            // Set before the call: if `act` processes events, a further tick must not start it
            // again.
            acted = true;
            act();
        }
    });
    auto raise = [&dialog](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown()) dialog.Raise();
    };
    dialog.Bind(wxEVT_SHOW, raise);
    poll.Start(POLL_MILLISECONDS);
    const int result = dialog.ShowModal();
    poll.Stop();
    // The dialog belongs to the caller and may be shown again, so the handler must not pile up.
    // Unbinding needs the same function object, which is why `raise` has a name.
    dialog.Unbind(wxEVT_SHOW, raise);
    return result;
}

std::vector<wxWindow*> all_windows(wxWindow* root) {
    std::vector<wxWindow*> found{root};
    // The list grows while it is walked, which puts parents before children. An index is used
    // because push_back can invalidate iterators.
    for (std::size_t at = 0; at < found.size(); ++at) {
        for (wxWindow* child : found[at]->GetChildren()) found.push_back(child);
    }
    return found;
}

void record_button_clicks(wxWindow* root, std::vector<std::string>& clicked) {
    for (wxWindow* window : all_windows(root)) {
        if (auto* button = dynamic_cast<wxButton*>(window)) {
            // Without a Skip call the event ends here, so the button's usual action does not run.
            // Buttons created later are not covered.
            button->Bind(wxEVT_BUTTON, [&clicked, button](wxCommandEvent&) {
                clicked.push_back(button->GetName().utf8_string());
            });
        }
    }
}

bool cancel_progress() {
    bool present = false;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<ProgressDialog*>(window);
        if (dialog == nullptr) continue;
        present = true;
        // Not modal means still held back; the search goes on in case another progress window is
        // open.
        if (!dialog->IsModal()) continue;
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        click.SetEventObject(dialog->cancel_button());
        dialog->cancel_button()->ProcessWindowEvent(click);
        return true;
    }
    if (!present) return false;
    // Held back: the hold takes every key while it waits.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    wxTheApp->GetTopWindow()->ProcessWindowEvent(escape);
    return true;
}

}  // namespace tarnwick::testing
