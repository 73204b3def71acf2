/*
 * Carries one update request from the check to the installer. Each slow step goes through
 * update_work, which runs an UpdateStep on a worker thread under a progress dialog and turns the
 * outcome into a returned value or an exception. Worker and dialog share only that step: messages
 * travel through its queue, and an empty entry marks the end. check_for_updates strings the steps
 * together, and its handlers turn exceptions into a status line or a message box, so a failure in
 * one step skips the later ones.
 */
#include "dialogs/update_dialogs.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <thread>

#include "base/app_identity.h"
#include "base/update_error.h"
#include "platform/package_updates.h"
#include "ui/dialog_focus.h"
#include "ui/naming.h"
#include "ui/notify.h"
#include "ui/prompts.h"
#include "ui/window_hold.h"
#include "ui/wx_text.h"
#include "updates/offer_text.h"
#include "updates/version_numbers.h"

namespace tarnwick {

namespace {

constexpr int POLL_MILLISECONDS = 100;
// In pixels: with the 10 pixel border on both sides the text takes 560 of the dialog's 580.
constexpr int UPDATE_WRAP_WIDTH = 540;
const char* const CAPTION = "Tarnwick update";
const char* const CANCEL_HELP =
    "Stops checking or downloading. Your current application stays unchanged. You can try again later.";
const char* const DETAILS_HELP =
    "Read the current and available versions and what will happen when you continue.";
const char* const NOTES_HELP =
    "Explains the changes in this release. Use the Arrow keys to read, or Control+Home to return to the "
    "beginning.";
const char* const GO_HELP =
    "Downloads and checks this release, then closes the app and installs it in the same folder. The app "
    "reopens "
    "afterwards. Finish your current work before continuing.";
const char* const CLOSE_UPDATE_HELP = "Closes this window. Nothing is downloaded or changed.";

// The ampersand marks the access key in a label and must not end up in the control's name:
// "&Download and install" gives "Download and install".
std::string without_ampersand(std::string label) {
    std::erase(label, '&');
    return label;
}

}  // namespace

UpdateProgressDialog::UpdateProgressDialog(wxWindow* parent, const std::string& first_message,
                                           UpdateStep::Operation operation)
    : wxDialog(parent, wxID_ANY, CAPTION, wxDefaultPosition, wxSize(580, 230), wxCAPTION | wxCLOSE_BOX),
      step_(std::make_shared<UpdateStep>(std::move(operation))),
      timer_(this) {
    // A dialog like the other progress window; its messages are presented in
    // the main window's announcement area, so none is prefixed with its name.
    present_as_dialog(this);
    auto* panel = new wxPanel(this);
    panel->SetName(wxString());
    auto* layout = new wxBoxSizer(wxVERTICAL);
    message_ = name(new wxStaticText(panel, wxID_ANY, wx(first_message)), "Update progress");
    message_->Wrap(UPDATE_WRAP_WIDTH);
    layout->Add(message_, 1, wxEXPAND | wxALL, 10);
    cancel_ = name(new wxButton(panel, wxID_CANCEL, "&Cancel update"), "Cancel update", CANCEL_HELP);
    cancel_->SetDefault();
    layout->Add(cancel_, 0, wxALIGN_RIGHT | wxALL, 10);
    panel->SetSizer(layout);

    SetEscapeId(wxID_NONE);  // Escape goes through stop like the button
    // None of these handlers skips the event it acts on, so wxDialog's own handling of the Cancel
    // id and the close box does not run and stop decides how the window ends.
    cancel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { stop(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { stop(); });
    // The hook sees a key before the focused control does. Skip passes the other keys on; without
    // it Tab and Enter would no longer work in the window.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE) {
            stop();
            return;
        }
        event.Skip();
    });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { poll(); });
}

UpdateProgressDialog::~UpdateProgressDialog() {
    timer_.Stop();
}

int UpdateProgressDialog::ShowModal() {
    // The thread holds its own share of the step and does not touch the dialog, so after a cancel
    // it can run on while the window is destroyed.
    std::thread([step = step_] { step->run(); }).detach();
    // The window, a dialog, does not read its text as it opens.
    notify(message_, message_->GetLabelText().utf8_string());
    // A quick check shows no window; its messages are announced all the same.
    bool ended = false;
    // The answer is latched because show_messages takes entries out of the queue: the end mark is
    // seen once, and a later call would find nothing and answer false.
    const WindowHold hold = hold_window_back([this, &ended] { return ended = ended || show_messages(); });
    // The step ended during the hold, so the modal loop is never entered. Success and failure both
    // give wxID_OK; update_work tells them apart.
    if (ended) return wxID_OK;
    // Escape during the hold is handled here because stop() returns early while no modal loop is
    // running.
    if (hold.escaped) {
        step_->stop();
        return wxID_CANCEL;
    }
    timer_.Start(POLL_MILLISECONDS);
    // The focus call waits in the event queue until the modal loop runs; the weak reference covers
    // a dialog destroyed before then.
    wxWeakRef<UpdateProgressDialog> self(this);
    CallAfter([self] {
        if (self) self->cancel_->SetFocus();
    });
    const int result = wxDialog::ShowModal();
    timer_.Stop();
    return result;
}

// Leaves the modal loop at once, without waiting for the worker to notice. The wxID_CANCEL makes
// update_work throw UpdateCancelled.
void UpdateProgressDialog::stop() {
    // Once the loop has ended, the result belongs to the caller.
    if (!IsModal()) return;
    step_->stop();
    EndModal(wxID_CANCEL);
}

// While the window is disabled the queue is left alone, so its messages are not lost but shown on
// a later tick.
void UpdateProgressDialog::poll() {
    if (!IsEnabled() || !IsModal()) return;
    if (show_messages()) EndModal(wxID_OK);
}

// Handles the waiting entries in order. Two texts followed by the end mark give two announcements
// and then true; without the mark the answer is false and the timer goes on.
bool UpdateProgressDialog::show_messages() {
    for (auto& entry : step_->take_messages()) {
        if (!entry) return true;
        message_->SetLabelText(wx(*entry));
        // Wrap puts line breaks into the label itself, so each new text is wrapped again, while
        // the name and the announcement use the unbroken entry.
        message_->Wrap(UPDATE_WRAP_WIDTH);
        reliable_name(message_, "Update progress: " + *entry);
        Layout();
        notify(message_, *entry, AnnouncementKind::progress);
    }
    return false;
}

// The package note decides the layout. Without one there are two buttons, and `reinstall` picks
// the label of the first. With one, go_ stays null and the only button closes the window.
UpdateOfferDialog::UpdateOfferDialog(wxWindow* parent, const Release& release, bool reinstall,
                                     const std::string& running_version,
                                     const std::optional<std::string>& package_note)
    : wxDialog(parent, wxID_ANY, CAPTION, wxDefaultPosition, wxSize(720, 470),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    present_as_dialog(this);
    auto* panel = new wxPanel(this);
    panel->SetName(wxString());
    auto* layout = new wxBoxSizer(wxVERTICAL);

    details_ = named_text_control(panel, "Update details", DETAILS_HELP,
                                  wx(offer_summary(release, reinstall, running_version, package_note)),
                                  wxTE_MULTILINE | wxTE_READONLY);
    details_->SetMinSize(wxSize(-1, 155));
    add_labeled(panel, layout, "Update details:", details_);
    notes_ = named_text_control(panel, "What has changed", NOTES_HELP, wx(offer_notes(release)),
                                wxTE_MULTILINE | wxTE_READONLY);
    notes_->SetMinSize(wxSize(-1, 100));
    add_labeled(panel, layout, "What has changed:", notes_);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    if (!package_note) {
        const std::string label = reinstall ? "&Reinstall current version" : "&Download and install";
        go_ = name(new wxButton(panel, wxID_OK, wx(label)), without_ampersand(label), GO_HELP);
        buttons->Add(go_, 0, wxRIGHT, 8);
        cancel_ = name(new wxButton(panel, wxID_CANCEL, "&Cancel"), "Cancel");
    } else {
        cancel_ = name(new wxButton(panel, wxID_CANCEL, "&Close"), "Close", CLOSE_UPDATE_HELP);
    }
    buttons->Add(cancel_);
    layout->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    panel->SetSizer(layout);

    // Escape acts as whichever button carries wxID_CANCEL, labelled Cancel or Close, so both
    // layouts give the same answer.
    SetEscapeId(wxID_CANCEL);
    wxButton* first = go_ ? go_ : cancel_;
    first->SetDefault();
    focus_when_shown(this, first);
}

// wxID_OK only says that the step ended, so the failure is looked at before the result is
// dereferenced. Rethrowing brings the worker's exception to the GUI thread with its type intact,
// which lets check_for_updates tell an UpdateError from other failures.
std::any update_work(wxWindow* parent, const std::string& first_message, UpdateStep::Operation operation) {
    UpdateProgressDialog dialog(parent, first_message, std::move(operation));
    if (dialog.ShowModal() != wxID_OK) throw UpdateCancelled();
    if (const auto error = dialog.step().error()) std::rethrow_exception(error);
    return *dialog.step().result();
}

// The std::any values must hold exactly a Release and a Download: check_for_updates casts them
// back, and another type would throw std::bad_any_cast and end in its general error message.
UpdateOperations default_update_operations() {
    UpdateOperations operations;
    operations.running_version = APP_VERSION;
    operations.package_note = platform::package_manager_update_note();
    operations.find_installation = [] { return find_installation(); };
    operations.check = [](const CancelFlag& cancel, const UpdateProgress& progress) {
        return std::any(check_for_update(cancel, progress));
    };
    operations.download = [](const Release& release, const CancelFlag& cancel,
                             const UpdateProgress& progress) {
        return std::any(download_update(release, cancel, progress));
    };
    operations.launch = [](const Download& download, const Installation& installation) {
        launch_installer(download, installation);
    };
    return operations;
}

// The host's prompts, set_status and close_program must be set, as they are used without a check.
void check_for_updates(UpdateFlowHost& host, const UpdateOperations& operations) {
    // A weak reference, because the focused control may be destroyed while the dialogs run their
    // event loops; it then reads as null and the focus is not restored.
    wxWeakRef<wxWindow> focused = wxWindow::FindFocus();
    // Both live outside the try block so that the cleanup after the handlers can see them. `held`
    // is filled once the download is complete, `handed_over` only once launch has returned.
    std::optional<Download> held;
    bool handed_over = false;
    try {
        std::optional<Installation> installation;
        // A copy that cannot be updated is refused before any network access.
        if (!operations.package_note) installation = operations.find_installation();
        const auto release =
            std::any_cast<Release>(update_work(host.parent, "Checking for updates.", operations.check));
        // An older release online ends in a message, an equal one is offered as a reinstallation
        // and a newer one as a normal update.
        const auto available = version_numbers(release.version);
        const auto running = version_numbers(operations.running_version);
        if (available < running) {
            host.prompts->message_box(
                host.parent,
                "This copy is newer than the release available online. No changes have been made.", CAPTION,
                Prompts::Style::information);
        } else {
            UpdateOfferDialog offer(host.parent, release, available == running, operations.running_version,
                                    operations.package_note);
            const int answer = host.prompts->show_modal(offer);
            // With a package note `installation` is empty, so nothing is downloaded whatever the
            // answer.
            if (answer == wxID_OK && installation) {
                held = std::any_cast<Download>(update_work(
                    host.parent, "Downloading the update.",
                    [&operations, release](const CancelFlag& cancel, const UpdateProgress& progress) {
                        return operations.download(release, cancel, progress);
                    }));
                operations.launch(*held, *installation);
                handed_over = true;
            }
        }
    } catch (const UpdateCancelled&) {
        // Reached when the check or the download is cancelled. Declining the offer throws nothing
        // and ends without this message.
        host.set_status("Update cancelled. Your application has not changed.");
    } catch (const UpdateError& error) {
        host.prompts->message_box(host.parent, error.what(), CAPTION, Prompts::Style::error);
    } catch (...) {
        host.prompts->message_box(host.parent, "The update could not be completed. Please try again later.",
                                  CAPTION, Prompts::Style::error);
    }
    // If launch threw, the download is still held and is discarded here, after the error box has
    // closed.
    if (held && !handed_over) held->discard();
    if (handed_over) {
        // The installer waits for this process to end, then updates the folder and reopens the program.
        host.close_program();
        return;
    }
    if (focused && focused->IsEnabled()) {
        // Without a window manager the parent is not made active again when a
        // modal window closes, and only the active window reaches the screen reader.
        if (auto* top = wxGetTopLevelParent(focused)) top->Raise();
        focused->SetFocus();
    }
}

}  // namespace tarnwick
