#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <any>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/cancel_flag.h"

class wxButton;
class wxGauge;
class wxStaticText;

namespace tarnwick {

// Reports one progress message; callable from any thread, any number of times.
using ProgressUpdate = std::function<void(const std::string&)>;
// The work of one operation. Runs once on its own thread, must not touch a
// window, may throw anything; OperationCancelled after a cancel request counts
// as a cancellation, not an error.
using Worker = std::function<std::any(const CancelFlag&, const ProgressUpdate&)>;

// A modal dialog in front of the window that started a network operation:
// shows and announces each progress message, offers Cancel, refuses to close
// while the worker runs. It opens only once the work has gone on for a
// moment (hold_window_back); until then its messages are announced all the
// same. Created, run once and destroyed on the GUI thread.
class ProgressDialog : public wxDialog {
public:
    ProgressDialog(wxWindow* parent, const std::string& title, Worker worker);
    ~ProgressDialog() override;

    // Starts the worker and, when it goes on for a moment, shows the dialog
    // modally until it has ended. Returns wxID_OK, or wxID_CANCEL when
    // cancellation was requested.
    int run();

    // Queues a message for display; any thread.
    void update(const std::string& message);
    // A function, for any thread, that sets the overview line below the
    // message (a summary to review, never announced); the line appears with
    // its first text. Valid for the dialog's life.
    ProgressUpdate state_line();

    bool cancel_requested() const { return state_->cancel_event.is_set(); }
    const std::any& result() const { return state_->result; }
    std::exception_ptr error() const { return state_->error; }

    wxStaticText* message_text() const { return message_; }
    wxStaticText* overview_text() const { return overview_; }
    wxButton* cancel_button() const { return cancel_; }

private:
    // Shared with the worker thread, which may outlive the dialog.
    struct State {
        CancelFlag cancel_event;
        std::any result;
        std::exception_ptr error;
    };

    void show_message(const std::string& message);
    void show_overview(const std::string& text);
    void on_cancel();
    void on_close(wxCloseEvent& event);
    void finish();

    // Runs `action` on the GUI thread later with the dialog `link` leads to,
    // unless it has gone by then; any thread.
    static void call_after(std::shared_ptr<ProgressDialog*> link,
                           std::function<void(ProgressDialog&)> action);

    std::shared_ptr<State> state_ = std::make_shared<State>();
    // This dialog until it is destroyed. Other threads only copy the link;
    // it is read and cleared on the GUI thread alone (a wxWeakRef is not
    // safe to copy or destroy off that thread).
    std::shared_ptr<ProgressDialog*> link_ = std::make_shared<ProgressDialog*>(this);
    Worker worker_;
    wxStaticText* message_ = nullptr;
    wxStaticText* overview_ = nullptr;
    wxGauge* gauge_ = nullptr;
    wxButton* cancel_ = nullptr;
    wxTimer pulse_timer_;
    // Says the latest message again once the screen reader has presented
    // the window that cut it off.
    wxTimer say_again_timer_;
    // The latest message as given (the label's text is wrapped), with when
    // it has probably been said, and how many messages have been given.
    std::string latest_;
    std::chrono::steady_clock::time_point latest_said_by_;
    std::size_t given_ = 0;
    // How many had been given when the window opened before the latest was said.
    std::optional<std::size_t> given_when_cut_;
    // The worker has ended (its last message shown).
    bool ended_ = false;
};

// How a worker run under a progress dialog ended. `result` may hold a
// partial result even after a cancellation.
struct ProgressOutcome {
    std::exception_ptr error;
    bool cancelled = false;
    std::any result;
};

// Runs `worker` under a modal progress dialog titled `title` over `parent`
// and destroys the dialog before returning. GUI thread only.
ProgressOutcome run_with_progress(wxWindow* parent, const std::string& title, Worker worker);

// The text shown for an error a worker raised.
std::string error_message(std::exception_ptr error);

}  // namespace tarnwick
