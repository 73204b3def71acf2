/*
 * Lets the user save the finished outputs of one production, singly or together, and shows the
 * result in a status field. The constructor filters the production's outputs down to files_, and
 * the list box shows them in that order, so a list position is also an index into files_. Both
 * download paths get a client through client_or_show(), pass a worker to run() and go on only when
 * a result comes back. Those two helpers show their own failures, so a caller that gets nothing
 * simply returns. Downloading everything also updates the session's current production.
 */
#include "reports/production_files_dialog.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "record_texts/report_text.h"
#include "runs/production_runner.h"
#include "service/auphonic_client.h"
#include "service/record_text.h"
#include "settings/preferences.h"
#include "ui/dialog_focus.h"
#include "ui/naming.h"
#include "ui/notify.h"
#include "ui/section_host.h"
#include "ui/session.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

const char* const LIST_HELP =
    "Use Up and Down Arrow to choose a finished file. Download selected file saves the chosen item. When "
    "there "
    "is more than one file, Download all files saves them to your outputs folder.";
const char* const DOWNLOAD_HELP =
    "Saves the chosen finished file. Choose its name and folder in the Save dialogue. Existing files are not "
    "replaced. This does not process the recording again.";
const char* const DOWNLOAD_ALL_HELP =
    "Saves every available file from this production to your outputs folder. If a name is already used, a "
    "new "
    "name is chosen. The original and previous downloads are kept.";
const char* const STATUS_HELP = "Shows the result of the last operation in this window.";
const char* const CLOSE_FILES_HELP = "Closes this window and returns to the selected History item.";

std::string dialog_title(const nlohmann::json& production) {
    // contains() has to come first: operator[] on a const JSON object must not be given a missing
    // key. Without usable metadata the value stays null and the title falls back to "Files for
    // selected production".
    const nlohmann::json metadata =
        production.is_object() && production.contains("metadata") ? production["metadata"] : nlohmann::json();
    const std::string title = text_member(metadata, "title");
    return "Files for " + (title.empty() ? std::string("selected production") : title);
}

// Copies the entries that have a non-empty download_url. A production that is no object, or has no
// output_files array, gives an empty list; the dialog then still opens, with both download buttons
// disabled.
std::vector<nlohmann::json> downloadable_files(const nlohmann::json& production) {
    std::vector<nlohmann::json> files;
    if (!production.is_object()) return files;
    auto outputs = production.find("output_files");
    if (outputs == production.end() || !outputs->is_array()) return files;
    for (const auto& entry : *outputs) {
        if (!text_member(entry, "download_url").empty()) files.push_back(entry);
    }
    return files;
}

}  // namespace

// The order of initialisation matters: the base class reads the title from the parameter before it
// is moved into production_, and files_ is then built from the member, not from the moved-from
// parameter. production_ must therefore stay declared before files_ in the class.
ProductionFilesDialog::ProductionFilesDialog(SectionHost& host, nlohmann::json production)
    : wxDialog(&host.window(), wxID_ANY, wx(dialog_title(production)), wxDefaultPosition, wxSize(780, 470),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      host_(host),
      production_(std::move(production)),
      files_(downloadable_files(production_)) {
    present_as_dialog(this);
    auto* panel = new wxPanel(this);
    panel->SetName(wxString());
    auto* layout = new wxBoxSizer(wxVERTICAL);

    wxArrayString entries;
    for (const auto& file : files_) entries.Add(wx(output_file_name(file) + "; " + output_file_size(file)));
    // A sorted list style would break selected(), which takes the list position as the index into
    // files_.
    list_ = name(new wxListBox(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries, wxLB_SINGLE),
                 "Production files", LIST_HELP);
    if (!files_.empty()) list_->SetSelection(0);
    layout->Add(list_, 1, wxEXPAND | wxALL, 8);

    download_ = name(new wxButton(panel, wxID_ANY, "&Download selected file"), "Download selected file",
                     DOWNLOAD_HELP);
    layout->Add(download_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    download_all_ = name(new wxButton(panel, wxID_ANY, "Download &all files"),
                         "Download all production files", DOWNLOAD_ALL_HELP);
    layout->Add(download_all_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    download_all_->Show(files_.size() >= 2);

    status_ = named_text_control(panel, "File download status", STATUS_HELP, "Choose a file.", wxTE_READONLY);
    layout->Add(status_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);

    auto* close = name(new wxButton(panel, wxID_CANCEL, "Close"), "Close production files", CLOSE_FILES_HELP);
    layout->Add(close, 0, wxALIGN_RIGHT | wxALL, 8);
    SetEscapeId(wxID_CANCEL);
    panel->SetSizer(layout);

    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { on_selection(); });
    list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { on_download(); });
    download_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_download(); });
    download_all_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_download_all(); });

    // Setting the selection from code sends no wxEVT_LISTBOX, so the buttons get their first state
    // from this direct call.
    on_selection();
    focus_when_shown(this, list_);
    list_->SetFocus();
}

// Gives a copy of the entry. wxNOT_FOUND is negative, so it is tested before the cast to an
// unsigned index.
std::optional<nlohmann::json> ProductionFilesDialog::selected() const {
    const int selection = list_->GetSelection();
    if (selection == wxNOT_FOUND || std::size_t(selection) >= files_.size()) return std::nullopt;
    return files_[std::size_t(selection)];
}

void ProductionFilesDialog::on_selection() {
    download_->Enable(selected().has_value());
    download_all_->Enable(!files_.empty());
}

// Forwards to the other overload, where an empty announcement means silence. An announcement must
// be passed as a std::string: a bare literal would convert to bool and land here, announcing the
// message instead.
void ProductionFilesDialog::show_status(const std::string& message, bool announce) {
    show_status(message, announce ? message : std::string());
}

void ProductionFilesDialog::show_status(const std::string& message, const std::string& announcement) {
    status_->ChangeValue(wx(message));
    if (!announcement.empty()) notify(status_, announcement);
}

// An error is looked at first, then a cancel, which counts only when the worker left no result. A
// file that was saved although the user cancelled is thus still reported as saved. The cancel
// message is shown but not announced.
std::optional<std::any> ProductionFilesDialog::run(const std::string& title, Worker worker) {
    ProgressOutcome outcome = run_with_progress(this, title, std::move(worker));
    if (outcome.error) {
        show_status(error_message(outcome.error));
        return std::nullopt;
    }
    if (outcome.cancelled && !outcome.result.has_value()) {
        show_status("Operation cancelled.", false);
        return std::nullopt;
    }
    return std::move(outcome.result);
}

// Turns only AuphonicError into a status message; other exceptions reach the caller. The shared
// pointer lets a worker keep the client alive for its whole run.
std::shared_ptr<AuphonicClient> ProductionFilesDialog::client_or_show() {
    try {
        return host_.client();
    } catch (const AuphonicError& error) {
        show_status(error.what());
        return nullptr;
    }
}

void ProductionFilesDialog::on_download() {
    const std::optional<nlohmann::json> file = selected();
    if (!file) return;
    std::string file_name = text_member(*file, "filename");
    if (file_name.empty()) file_name = "output";
    const std::filesystem::path suggested = safe_output_path(host_.session().output_folder, file_name);
    const auto chosen = host_.prompts().save_file(this, "Save production file", suggested.parent_path(),
                                                  suggested.filename().string(), "");
    if (!chosen) return;
    // Tested before any transfer starts. The method ends here instead of asking again, so the user
    // has to press the download button once more to pick another name.
    if (std::filesystem::exists(*chosen)) {
        host_.prompts().message_box(this, "That file already exists. Choose a different name.",
                                    "File not replaced", Prompts::Style::warning);
        return;
    }
    const std::shared_ptr<AuphonicClient> service = client_or_show();
    if (!service) return;
    const std::string url = text_member(*file, "download_url");
    const std::filesystem::path path = *chosen;
    // The captures are copies, so the worker reads no member of the dialog. It gives the path back
    // as a std::string, and the any_cast below must name exactly that type or it throws
    // std::bad_any_cast.
    auto done = run("Downloading production file",
                    [service, url, path](const CancelFlag&, const ProgressUpdate& update) {
                        // A cancel does not cut the file short: it is saved or fails whole.
                        update("Downloading " + path.filename().string());
                        service->download(url, path, update);
                        return std::any(path.string());
                    });
    if (!done) return;
    const std::string saved = "Saved: " + std::any_cast<std::string>(*done);
    show_status(saved, "Download complete. " + saved);
}

// Works from the whole production record, not from files_ or the selection, and asks for no file
// names.
void ProductionFilesDialog::on_download_all() {
    const std::shared_ptr<AuphonicClient> service = client_or_show();
    if (!service) return;
    const std::filesystem::path folder = host_.session().output_folder;
    auto done =
        run("Downloading production files",
            [service, record = production_, folder](const CancelFlag& cancel, const ProgressUpdate& update) {
                service->set_cancel_flag(&cancel);
                return std::any(download_completed_outputs(*service, record, folder, update, &cancel));
            });
    if (!done) return;
    // Refers into `done`, which must stay alive until the record has been copied into the session
    // below.
    const auto& record = std::any_cast<const ProductionRecord&>(*done);
    std::size_t saved = 0;
    std::string failures;
    if (auto paths = record.find("_local_downloads"); paths != record.end() && paths->is_array())
        saved = paths->size();
    if (auto failed = record.find("_download_failures"); failed != record.end() && failed->is_array()) {
        // Each failure brings its own leading space, so it follows the full stop of the status
        // text: two saved files and one failure read "Saved 2 files in", the folder, a full stop,
        // then the failure. Entries that are not text are left out.
        for (const auto& failure : *failed) {
            if (failure.is_string()) failures += " " + failure.get<std::string>();
        }
    }
    show_status("Saved " + std::to_string(saved) + " files in " + folder.string() + "." + failures);
    // Also reached after a cancel that still returned a record. A failed run returns earlier and
    // leaves the session's production as it was.
    host_.session().current_production = record;
}

}  // namespace tarnwick
