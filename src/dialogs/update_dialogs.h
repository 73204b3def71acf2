#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/app_identity.h"
#include "updates/download.h"
#include "updates/installation.h"
#include "updates/release.h"
#include "updates/update_step.h"

class wxButton;
class wxStaticText;
class wxTextCtrl;

namespace tarnwick {

class Prompts;

// One update step (checking or downloading) under a small window with its
// progress and a Cancel button. The worker thread reaches the window only
// through the step's queue, which a 100-millisecond timer drains. Created,
// shown once and destroyed on the GUI thread; the worker is never waited for.
class UpdateProgressDialog : public wxDialog {
public:
    UpdateProgressDialog(wxWindow* parent, const std::string& first_message, UpdateStep::Operation operation);
    ~UpdateProgressDialog() override;

    // Starts the worker; once it has gone on for a moment (hold_window_back)
    // starts the timer, runs the modal loop and stops the timer however it
    // ends. wxID_OK once the step has ended (with a result or a failure),
    // wxID_CANCEL when the user cancelled.
    int ShowModal() override;

    // Cancel button, Escape and the close box.
    void stop();
    // One timer tick: shows and announces waiting messages; the end mark ends
    // the modal loop. Does nothing while a further modal window is open.
    void poll();

    const UpdateStep& step() const { return *step_; }
    wxStaticText* message_text() const { return message_; }
    wxButton* cancel_button() const { return cancel_; }

private:
    // Shows and announces the waiting messages; true once the end mark came.
    bool show_messages();

    std::shared_ptr<UpdateStep> step_;
    wxStaticText* message_ = nullptr;
    wxButton* cancel_ = nullptr;
    wxTimer timer_;
};

// Shows the release found and asks whether to download and install it. Ends
// with wxID_OK (go ahead) or wxID_CANCEL (Escape too). With a package-manager
// note it only informs: the note says how the package is updated, and its one
// button closes it. Owned by the caller.
class UpdateOfferDialog : public wxDialog {
public:
    UpdateOfferDialog(wxWindow* parent, const Release& release, bool reinstall,
                      const std::string& running_version = APP_VERSION,
                      const std::optional<std::string>& package_note = std::nullopt);

    wxTextCtrl* details() const { return details_; }
    wxTextCtrl* notes() const { return notes_; }
    wxButton* go_button() const { return go_; }  // nullptr with a package note
    wxButton* cancel_button() const { return cancel_; }

private:
    wxTextCtrl* details_ = nullptr;
    wxTextCtrl* notes_ = nullptr;
    wxButton* go_ = nullptr;
    wxButton* cancel_ = nullptr;
};

// Runs one step under an UpdateProgressDialog and gives its result. Throws
// UpdateCancelled when the user cancelled, and the step's own failure.
std::any update_work(wxWindow* parent, const std::string& first_message, UpdateStep::Operation operation);

// What the update flow reaches outside itself; the main window passes itself.
struct UpdateFlowHost {
    wxWindow* parent = nullptr;
    Prompts* prompts = nullptr;
    std::function<void(const std::string&)> set_status;  // announced; the focus stays
    std::function<void()> close_program;
};

// The flow's operations; default_update_operations() are the real ones.
struct UpdateOperations {
    std::string running_version;
    // Set where the system's package manager updates the program: the release
    // is only shown, with this note, and nothing is downloaded.
    std::optional<std::string> package_note;
    std::function<Installation()> find_installation;
    UpdateStep::Operation check;  // gives a Release
    std::function<std::any(const Release&, const CancelFlag&, const UpdateProgress&)> download;  // a Download
    std::function<void(const Download&, const Installation&)> launch;
};

UpdateOperations default_update_operations();

// The whole update flow on request: installation, check, offer, download,
// hand-over and closing the program; every failure is shown and any download
// not handed over is discarded. GUI thread.
void check_for_updates(UpdateFlowHost& host,
                       const UpdateOperations& operations = default_update_operations());

}  // namespace tarnwick
