/*
 * Builds the status line, the two report buttons, the outputs list and its download buttons, and
 * carries out what those buttons do. A finished or loaded production enters through
 * show_production, which stores it in the host's session and fills the list from the same view;
 * on_download later turns the selected row back into an entry of session.outputs. Messages go out
 * through host_.set_status instead of straight to the area's own set_status. Row order in the list
 * and entry order in the session must therefore stay the same.
 */
#include "sections/status_area.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/shell_open.h"
#include "record_texts/report_text.h"
#include "runs/production_result.h"
#include "service/auphonic_client.h"
#include "service/record_text.h"
#include "settings/preferences.h"
#include "ui/focus_return.h"
#include "ui/modal_state.h"
#include "ui/naming.h"
#include "ui/notify.h"
#include "ui/reading_dialog.h"
#include "ui/section_host.h"
#include "ui/session.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

constexpr int STATUS_WRAP_WIDTH = 760;
// This placeholder is an ordinary row that can be selected. With an empty session.outputs,
// selecting it gives index 0, and 0 >= 0 sends on_download to its "Select a downloadable output
// first." branch.
const char* const NO_OUTPUTS = "No outputs loaded. Complete a production or load one from History.";
const char* const PRODUCTION_REPORT_HELP =
    "Opens a readable report for the latest loaded production, or the selected History item. It lists "
    "status, "
    "warnings, finished files, saved locations and available loudness measurements. Use Arrow keys to read "
    "and "
    "Escape to close.";

}  // namespace

// The controls belong to `parent`, which destroys them as wxWidgets does with child windows, so
// the raw pointers kept here are never deleted. The button handlers capture `this`, so the area
// must live as long as its buttons can send events.
StatusArea::StatusArea(wxWindow* parent, SectionHost& host, SectionReport section_report)
    : parent_(parent), host_(host), section_report_(std::move(section_report)) {
    auto* layout = new wxBoxSizer(wxVERTICAL);
    sizer_ = layout;
    help_line_ =
        name(new wxStaticText(parent, wxID_ANY, "F1: User Guide. Shift+F1: control help."), "Help shortcuts");
    layout->Add(help_line_, 0, wxEXPAND | wxALL, 5);

    status_ = name(new wxStaticText(parent, wxID_ANY, wx(status_message_)), "Status summary");
    status_->Wrap(STATUS_WRAP_WIDTH);
    layout->Add(status_, 0, wxEXPAND | wxALL, 5);

    auto* report_row = new wxBoxSizer(wxHORIZONTAL);
    open_status_ = name(new wxButton(parent, wxID_ANY, "Open status report"), "Open status report");
    production_report_ = name(new wxButton(parent, wxID_ANY, "Production report"), "Production report",
                              PRODUCTION_REPORT_HELP);
    report_row->Add(open_status_, 0);
    report_row->Add(production_report_, 0, wxLEFT, 8);
    layout->Add(report_row, 0, wxALL, 5);

    outputs_ =
        name(new wxListBox(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 90), 0, nullptr, wxLB_SINGLE),
             "Available outputs");
    outputs_->Append(NO_OUTPUTS);
    layout->Add(outputs_, 0, wxEXPAND | wxALL, 5);

    auto* download_row = new wxBoxSizer(wxHORIZONTAL);
    download_ = name(new wxButton(parent, wxID_ANY, "Download selected output"), "Download selected output");
    download_->Disable();
    open_folder_ = name(new wxButton(parent, wxID_ANY, "Open outputs folder"), "Open outputs folder");
    download_row->Add(download_, 0);
    download_row->Add(open_folder_, 0, wxLEFT, 8);
    layout->Add(download_row, 0, wxALL, 5);

    open_status_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_open_status_report(); });
    production_report_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_production_report(); });
    download_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_download(); });
    open_folder_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_open_output_folder(); });
}

// SetLabelText shows an '&' in the message as it stands, where SetLabel would take it for a
// mnemonic. Wrap breaks the label into lines, so it has to run again after each new text, and the
// parent is laid out afterwards because the number of lines may have changed.
void StatusArea::set_status(const std::string& message, bool focus, bool announce) {
    status_message_ = message;
    status_->SetLabelText(wx(message));
    status_->Wrap(STATUS_WRAP_WIDTH);
    reliable_name(status_, "Status summary: " + message);
    parent_->Layout();
    // A status that takes the focus asks for attention: a failure, mostly.
    if (announce) notify(status_, message, focus ? AnnouncementKind::failure : AnnouncementKind::outcome);
    // A modal window keeps the focus; moving it into the blocked main window
    // would leave the screen reader in a window the keyboard cannot reach.
    if (focus && !modal_dialog_open()) open_status_->SetFocus();
}

// The session is filled before the status is set, so code reached through host_.set_status already
// finds the new production there. A record that is not an object, or has no text uuid, leaves
// outputs_production_uuid empty instead of keeping the previous one.
void StatusArea::show_production(const nlohmann::json& record, bool announce) {
    Session& session = host_.session();
    const CompletionView view = completion_view(record, session.output_folder);
    session.current_production = record;
    auto uuid = record.is_object() ? record.find("uuid") : record.end();
    session.outputs_production_uuid = uuid != record.end() && uuid->is_string()
                                          ? std::optional<std::string>(uuid->get<std::string>())
                                          : std::nullopt;
    session.outputs = view.outputs;

    wxArrayString lines;
    for (const auto& line : view.lines) lines.Add(wx(line));
    outputs_->Set(lines);
    // Set leaves no row selected, so the first is chosen here and Download has something to act on
    // at once.
    if (session.outputs.empty()) {
        download_->Disable();
    } else {
        outputs_->SetSelection(0);
        download_->Enable();
    }
    host_.set_status(view.message, view.focus_status, announce);
    if (view.focus_outputs) outputs_->SetFocus();
}

void StatusArea::clear_outputs() {
    outputs_->Clear();
    outputs_->Append(NO_OUTPUTS);
    download_->Disable();
}

void StatusArea::on_download() {
    const Session& session = host_.session();
    const int selection = outputs_->GetSelection();
    // A row counts only if session.outputs has an entry at the same index, which rules out the
    // placeholder row as well as an empty selection.
    if (selection == wxNOT_FOUND || size_t(selection) >= session.outputs.size()) {
        host_.set_status("Select a downloadable output first.", true);
        outputs_->SetFocus();
        return;
    }
    // A copy, so the name and address used below stay the same whatever happens to session.outputs
    // while the chooser is open.
    const nlohmann::json output = session.outputs[size_t(selection)];
    std::string file_name = text_member(output, "filename");
    if (file_name.empty()) file_name = "output";

    // The chooser is offered a plain local name that is still free (every
    // output may already have been downloaded there): the service's text may
    // hold folder parts or be longer than a file name can be.
    const std::string proposed = safe_output_path(session.output_folder, file_name).filename().string();
    auto destination = host_.prompts().save_file(&host_.window(), "Save completed output",
                                                 session.output_folder, proposed, "");
    if (!destination) return;
    // Checked before a client is asked for, so a taken name costs no request.
    // AuphonicClient::download looks again, and its last step refuses to replace a file that
    // appeared in the meantime.
    if (std::filesystem::exists(*destination)) {
        host_.set_status(
            "That destination already exists. Choose a new file name; existing files are never overwritten.",
            true);
        return;
    }
    const std::shared_ptr<AuphonicClient> service = host_.client_or_report();
    if (!service) return;
    const std::string url = text_member(output, "download_url");
    const std::filesystem::path path = *destination;
    // The job captures copies, and the shared pointer keeps the client alive for as long as the
    // job exists. An empty result ends the handler below without a "Download complete" message.
    auto done = host_.run_short(
        "Downloading output",
        [service, url, path, file_name](const CancelFlag& cancel, const ProgressUpdate& update) {
            service->set_cancel_flag(&cancel);
            update("Downloading " + file_name + ".");
            service->download(url, path, update);
            return std::any(path);
        });
    if (!done) return;
    host_.set_status("Download complete. Saved as " + path.filename().string() + ".");
    outputs_->SetFocus();
}

void StatusArea::on_open_output_folder() {
    const std::filesystem::path& folder = host_.session().output_folder;
    try {
        // Creates a folder that does not exist yet, parents included; one that is already there is
        // no error.
        std::filesystem::create_directories(folder);
        platform::open_with_default_program(folder);
    } catch (const std::system_error& error) {
        // The operating system's reason, not the library's text around it.
        host_.set_status("Could not open the outputs folder: " + error.code().message() + ".", true);
        return;
    } catch (const std::exception& error) {
        host_.set_status(std::string("Could not open the outputs folder: ") + error.what(), true);
        return;
    }
    host_.set_status("Opened outputs folder " + folder.string() + ".");
}

// Reads status_message_ and not the label, whose text Wrap has broken into lines.
void StatusArea::on_open_status_report() {
    ReadingDialog dialog(&host_.window(), "Status report", status_message_);
    dialog.ShowModal();
}

void StatusArea::on_production_report() {
    // An empty std::function would throw when called, so it is tested first. A true result means
    // the section has already shown its own report.
    if (section_report_ && section_report_()) return;
    const std::optional<nlohmann::json>& current = host_.session().current_production;
    if (!current) {
        host_.set_status("Process a recording or select a production in History first.", true);
        return;
    }
    // The focused window may be destroyed while the report is open.
    FocusReturn focus;
    ReadingDialog dialog(&host_.window(), "Production report", production_report(*current));
    host_.prompts().show_modal(dialog);
}

wxWindow* StatusArea::shortcut_target(char letter) const {
    // Only capital letters match: 'D' gives the download button, 'd' gives nullptr.
    switch (letter) {
        case 'D':
            return download_;
        case 'J':
            return production_report_;
        case 'U':
            return open_folder_;
        case 'E':
            return open_status_;
        default:
            return nullptr;
    }
}

}  // namespace tarnwick
