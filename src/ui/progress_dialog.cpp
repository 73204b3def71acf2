#include "ui/progress_dialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <thread>

#include "platform/focusable_text.h"
#include "ui/naming.h"
#include "ui/notify.h"
#include "ui/window_hold.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

constexpr int PROGRESS_WRAP_WIDTH = 520;
constexpr int PULSE_MILLISECONDS = 250;
constexpr int SAY_AGAIN_MILLISECONDS = 800;

const char* const CANCEL_MESSAGE =
    "Cancellation requested. Waiting for the current network step to finish safely.";

}  // namespace

ProgressDialog::ProgressDialog(wxWindow* parent, const std::string& title, Worker worker)
    : wxDialog(parent, wxID_ANY, wx(title), wxDefaultPosition, wxSize(560, 240)),
      worker_(std::move(worker)),
      pulse_timer_(this, wxWindow::NewControlId()),
      say_again_timer_(this, wxWindow::NewControlId()) {
    // A dialog to the screen reader; its messages are presented in the main
    // window's announcement area, so none is prefixed with the dialog's name.
    present_as_dialog(this);
    auto* panel = new wxPanel(this);
    panel->SetName(wxString());
    auto* layout = new wxBoxSizer(wxVERTICAL);

    message_ = name(new wxStaticText(panel, wxID_ANY, "Starting."), "Progress update");
    message_->Wrap(PROGRESS_WRAP_WIDTH);
    layout->Add(message_, 1, wxEXPAND | wxALL, 10);
    overview_ = name(new wxStaticText(panel, wxID_ANY, wxString()), "Progress overview");
    overview_->Hide();
    layout->Add(overview_, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    gauge_ = name(new wxGauge(panel, wxID_ANY, 100), "Progress indicator");
    layout->Add(gauge_, 0, wxEXPAND | wxALL, 10);
    cancel_ = name(new wxButton(panel, wxID_CANCEL, "Cancel"), "Cancel operation");
    layout->Add(cancel_, 0, wxALIGN_RIGHT | wxALL, 10);
    panel->SetSizer(layout);
    // The message labels the indicator, so the screen reader leaves it out
    // when it reads the window as it opens: each message is announced by
    // itself, and the window's reading would repeat one out of its turn.
    platform::relate_label(message_, gauge_);

    cancel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_cancel(); });
    Bind(wxEVT_CLOSE_WINDOW, &ProgressDialog::on_close, this);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { gauge_->Pulse(); }, pulse_timer_.GetId());
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
            // A message that came after the window was heard, and is newer.
            if (!ended_ && !cancel_requested() && given_when_cut_ == given_)
                notify(message_, latest_, AnnouncementKind::progress);
        },
        say_again_timer_.GetId());
}

ProgressDialog::~ProgressDialog() {
    *link_ = nullptr;
    pulse_timer_.Stop();
    say_again_timer_.Stop();
}

void ProgressDialog::call_after(std::shared_ptr<ProgressDialog*> link,
                                std::function<void(ProgressDialog&)> action) {
    wxTheApp->CallAfter([link = std::move(link), action = std::move(action)] {
        if (*link != nullptr) action(**link);
    });
}

int ProgressDialog::run() {
    // The worker keeps the shared state alive and reaches the dialog only
    // through the call-after queue, which skips a dialog that has gone.
    std::shared_ptr<State> state = state_;
    Worker worker = worker_;
    std::shared_ptr<ProgressDialog*> link = link_;
    ProgressUpdate update = [link](const std::string& message) {
        call_after(link, [message](ProgressDialog& dialog) { dialog.show_message(message); });
    };
    std::thread([link, state, worker, update] {
        try {
            state->result = worker(state->cancel_event, update);
        } catch (const OperationCancelled&) {
            // Cancel ended a transfer: the operation was cancelled, it did not fail.
            if (!state->cancel_event.is_set()) state->error = std::current_exception();
        } catch (...) {
            state->error = std::current_exception();
        }
        // Queued behind every message the worker sent.
        call_after(link, [](ProgressDialog& dialog) { dialog.finish(); });
    }).detach();

    const WindowHold hold = hold_window_back([this] { return ended_; });
    if (!hold.open || ended_) return cancel_requested() ? wxID_CANCEL : wxID_OK;
    pulse_timer_.Start(PULSE_MILLISECONDS);
    // After the window's own reading, which the screen reader gives first.
    if (hold.speech_cut && !hold.escaped && latest_said_by_ > std::chrono::steady_clock::now()) {
        given_when_cut_ = given_;
        say_again_timer_.StartOnce(SAY_AGAIN_MILLISECONDS);
    }
    call_after(link_, [escaped = hold.escaped](ProgressDialog& dialog) {
        if (escaped) {
            dialog.on_cancel();
        } else if (dialog.cancel_->IsEnabled()) {
            dialog.cancel_->SetFocus();
        }
    });
    return ShowModal();
}

void ProgressDialog::update(const std::string& message) {
    call_after(link_, [message](ProgressDialog& dialog) { dialog.show_message(message); });
}

ProgressUpdate ProgressDialog::state_line() {
    return [link = link_](const std::string& text) {
        call_after(link, [text](ProgressDialog& dialog) { dialog.show_overview(text); });
    };
}

void ProgressDialog::show_overview(const std::string& text) {
    // Every change is an event for the screen reader to sift; a repeat is none.
    if (overview_->IsShown() && overview_->GetLabelText() == wx(text)) return;
    overview_->SetLabelText(wx(text));
    overview_->Wrap(PROGRESS_WRAP_WIDTH);
    reliable_name(overview_, "Progress overview: " + text);
    overview_->Show();
    overview_->GetParent()->Layout();
}

void ProgressDialog::show_message(const std::string& message) {
    message_->SetLabelText(wx(message));
    message_->Wrap(PROGRESS_WRAP_WIDTH);
    reliable_name(message_, "Progress update: " + message);
    Layout();
    // Heard even when the window has closed by its turn: the last events of
    // a run (a batch's last files finishing) come just before its end.
    notify(message_, message, AnnouncementKind::progress);
    latest_ = message;
    latest_said_by_ = announcements_said_by();
    ++given_;
}

void ProgressDialog::on_cancel() {
    if (!cancel_->IsEnabled()) return;
    state_->cancel_event.set();
    // A disabled button keeps no focus, and the worker may need a while yet:
    // the user waits on the text that says what happens.
    platform::make_text_focusable(message_);
    message_->SetFocus();
    cancel_->Disable();
    show_message(CANCEL_MESSAGE);
}

void ProgressDialog::on_close(wxCloseEvent& event) {
    if (cancel_->IsEnabled()) on_cancel();
    if (event.CanVeto()) event.Veto();
}

void ProgressDialog::finish() {
    pulse_timer_.Stop();
    ended_ = true;
    // Work that ended before its window was due leaves the hold by itself.
    if (IsModal()) EndModal(cancel_requested() ? wxID_CANCEL : wxID_OK);
}

ProgressOutcome run_with_progress(wxWindow* parent, const std::string& title, Worker worker) {
    ProgressDialog dialog(parent, title, std::move(worker));
    dialog.run();
    return {dialog.error(), dialog.cancel_requested(), dialog.result()};
}

std::string error_message(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "An unexpected error stopped the operation.";
    }
}

}  // namespace tarnwick
