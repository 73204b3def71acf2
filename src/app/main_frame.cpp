#include "app/main_frame.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <system_error>

#include "access/button_context_help.h"
#include "access/context_help.h"
#include "access/help_tables.h"
#include "access/naming.h"
#include "access/notify.h"
#include "access/reading_dialog.h"
#include "app/app_identity.h"
#include "app/data/api_key_store.h"
#include "app/data/preferences.h"
#include "app/wx_prompts.h"
#include "dialogs/options_dialog.h"
#include "platform/announcement_area.h"
#include "platform/shell_open.h"
#include "platform/user_folders.h"
#include "reports/account_dialog.h"
#include "reports/report_text.h"
#include "sections/batch_page.h"
#include "sections/history_page.h"
#include "sections/multitrack_page.h"
#include "sections/preset_lists.h"
#include "sections/singletrack_page.h"
#include "service/auphonic_client.h"
#include "service/record_text.h"
#include "updates/about_text.h"
#include "updates/update_dialogs.h"

namespace tarnwick {

namespace {

constexpr int STATUS_WRAP_WIDTH = 760;
const char* const NO_OUTPUTS = "No outputs loaded. Complete a production or load one from History.";
const char* const PRODUCTION_REPORT_HELP =
    "Opens a readable report for the latest loaded production, or the selected History item. It lists "
    "status, "
    "warnings, finished files, saved locations and available loudness measurements. Use Arrow keys to read "
    "and "
    "Escape to close.";

wxString wx(const std::string& text) {
    return wxString::FromUTF8(text);
}

std::optional<std::string> read_saved_key() {
    try {
        return load_api_key();
    } catch (...) {
        // A key protected for another user or machine, or a damaged file: start
        // without a key and say nothing; saving a new key replaces the file.
        return std::nullopt;
    }
}

bool modal_dialog_open() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog != nullptr && dialog->IsModal() && dialog->IsShown()) return true;
    }
    return false;
}

}  // namespace

MainFrame::MainFrame(bool auto_start, std::unique_ptr<Prompts> prompts)
    : wxFrame(nullptr, wxID_ANY, wx(APP_TITLE), wxDefaultPosition, wxSize(850, 740)),
      prompts_(prompts ? std::move(prompts) : std::make_unique<WxPrompts>()),
      auto_start_(auto_start) {
    SetName(wxString());
    SetHelpText(wxString());

    session_.output_folder = load_output_folder();
    session_.input_folder =
        input_start_folder(load_preferences().value(LAST_INPUT_FOLDER_KEY, nlohmann::ordered_json()));
    session_.api_key = read_saved_key();

    build_menus();
    build_contents();
    Centre();

    if (auto_start) {
        // Queued calls die with the window, so `this` is safe in them.
        CallAfter([this] { notebook->SetFocus(); });
        if (session_.api_key)
            CallAfter([this] { load_all_presets(PresetTarget::singletrack, std::nullopt, true); });
    }
}

MainFrame::~MainFrame() = default;

void MainFrame::build_menus() {
    auto* options = new wxMenu;
    options->Append(wxID_PREFERENCES, "&Preferences...\tCtrl+,");
    auto* help = new wxMenu;
    help->Append(wxID_HELP, "&User Guide\tF1");
    command_centre_id_ = wxWindow::NewControlId();
    help->Append(command_centre_id_, "&Command Centre...\tCtrl+Shift+C");
    const int updates = wxWindow::NewControlId();
    help->Append(updates, "Check for up&dates...");
    account_id_ = wxWindow::NewControlId();
    help->Append(account_id_, "Account &information...\tCtrl+Shift+I");
    help->Append(wxID_ABOUT, "&About Tarnwick");
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { on_options(); }, wxID_PREFERENCES);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { open_user_guide(this, *prompts_); }, wxID_HELP);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { on_account_information(); }, account_id_);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { on_command_centre(); }, command_centre_id_);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { on_check_updates(); }, updates);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { on_about(); }, wxID_ABOUT);

    auto* bar = new wxMenuBar;
    bar->Append(options, "&Options");
    bar->Append(help, "&Help");
    SetMenuBar(bar);
}

void MainFrame::add_section(Section* page) {
    sections_[std::size_t(page->kind())] = page;
    notebook->AddPage(page, wx(section_caption(page->kind())));
}

void MainFrame::build_contents() {
    panel = new wxPanel(this);
    panel->SetName(wxString());
    auto* layout = new wxBoxSizer(wxVERTICAL);

    notebook = name(new wxNotebook(panel, wxID_ANY), "Main sections");
    singletrack_ = new SingletrackPage(notebook, *this);
    add_section(singletrack_);
    add_section(new BatchPage(notebook, *this));
    add_section(new MultitrackPage(notebook, *this));
    history_ = new HistoryPage(notebook, *this, auto_start_);
    add_section(history_);
    notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &MainFrame::on_section_changed, this);
    layout->Add(notebook, 1, wxEXPAND | wxALL, 8);

    auto* shared = new wxBoxSizer(wxVERTICAL);
    context_message =
        name(new wxStaticText(panel, wxID_ANY, "F1: User Guide. Shift+F1: control help."), "Help shortcuts");
    shared->Add(context_message, 0, wxEXPAND | wxALL, 5);

    status = name(new wxStaticText(panel, wxID_ANY, wx(status_message_)), "Status summary");
    status->Wrap(STATUS_WRAP_WIDTH);
    shared->Add(status, 0, wxEXPAND | wxALL, 5);

    auto* report_row = new wxBoxSizer(wxHORIZONTAL);
    open_status = name(new wxButton(panel, wxID_ANY, "Open status report"), "Open status report");
    production_report_button =
        name(new wxButton(panel, wxID_ANY, "Production report"), "Production report", PRODUCTION_REPORT_HELP);
    report_row->Add(open_status, 0);
    report_row->Add(production_report_button, 0, wxLEFT, 8);
    shared->Add(report_row, 0, wxALL, 5);

    output_list =
        name(new wxListBox(panel, wxID_ANY, wxDefaultPosition, wxSize(-1, 90), 0, nullptr, wxLB_SINGLE),
             "Available outputs");
    output_list->Append(NO_OUTPUTS);
    shared->Add(output_list, 0, wxEXPAND | wxALL, 5);

    auto* download_row = new wxBoxSizer(wxHORIZONTAL);
    download_button =
        name(new wxButton(panel, wxID_ANY, "Download selected output"), "Download selected output");
    download_button->Disable();
    open_output_folder = name(new wxButton(panel, wxID_ANY, "Open outputs folder"), "Open outputs folder");
    download_row->Add(download_button, 0);
    download_row->Add(open_output_folder, 0, wxLEFT, 8);
    shared->Add(download_row, 0, wxALL, 5);

    layout->Add(shared, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    // Hidden except for a moment while the screen reader is handed a message.
    layout->Add(platform::create_announcement_area(panel), 0, wxEXPAND);
    panel->SetSizer(layout);

    open_status->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_open_status_report(); });
    production_report_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_production_report(); });
    download_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_download(); });
    open_output_folder->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_open_output_folder(); });

    configure_button_contexts();
    build_keyboard_map();
}

void MainFrame::configure_button_contexts() {
    std::vector<wxWindow*> pending(GetChildren().begin(), GetChildren().end());
    while (!pending.empty()) {
        wxWindow* window = pending.back();
        pending.pop_back();
        for (wxWindow* child : window->GetChildren()) pending.push_back(child);
        auto* button = dynamic_cast<wxButton*>(window);
        if (!button) continue;
        std::optional<std::string> description =
            main_window_button_help(button->GetLabelText().utf8_string());
        if (!description) description = control_help_for(button->GetName().utf8_string());
        if (!description) description = button->GetHelpText().utf8_string();
        set_context_help_text(button, *description);
    }
}

void MainFrame::set_status(const std::string& message, bool focus, bool announce) {
    status_message_ = message;
    status->SetLabelText(wx(message));
    status->Wrap(STATUS_WRAP_WIDTH);
    reliable_name(status, "Status summary: " + message);
    panel->Layout();
    if (announce) notify(status, message);
    // A modal window keeps the focus; moving it into the blocked main window
    // would leave the screen reader in a window the keyboard cannot reach.
    if (focus && !modal_dialog_open()) open_status->SetFocus();
}

std::optional<std::any> MainFrame::run_short(const std::string& title, Worker worker,
                                             const std::function<void(const std::any&)>& on_success,
                                             bool keep_partial) {
    ProgressOutcome outcome = run_with_progress(this, title, std::move(worker));
    if (outcome.error) {
        set_status(error_message(outcome.error), true);
        return std::nullopt;
    }
    if (outcome.cancelled && (!keep_partial || !outcome.result.has_value())) {
        set_status("Operation cancelled safely.", true);
        return std::nullopt;
    }
    if (on_success) on_success(outcome.result);
    return std::move(outcome.result);
}

void MainFrame::on_section_changed(wxBookCtrlEvent& event) {
    event.Skip();
    const int selection = event.GetSelection();
    if (selection >= 0 && std::size_t(selection) < SECTION_COUNT && sections_[std::size_t(selection)]) {
        sections_[std::size_t(selection)]->on_selected();
    }
}

std::shared_ptr<AuphonicClient> MainFrame::client() {
    if (!session_.api_key) {
        // A key saved during this visit to Options serves the action that
        // asked; without one the action is abandoned.
        on_options();
        if (!session_.api_key) throw AuphonicError("Save an Auphonic API key in Options first.");
    }
    return std::make_shared<AuphonicClient>(*session_.api_key, AuphonicClient::DEFAULT_TIMEOUT,
                                            session_.service_endpoint);
}

void MainFrame::on_options() {
    wxWeakRef<wxWindow> focused(wxWindow::FindFocus());
    {
        OptionsDialog dialog(*this);
        prompts().show_modal(dialog);
    }
    // At once rather than queued: a caller that moves the focus on after this
    // (to "Open status report" after a failure, say) must have the last word.
    if (focused && !focused->IsBeingDeleted()) {
        _restore_focus(focused.get());
    } else {
        notebook->SetFocus();
    }
}

void MainFrame::load_all_presets(PresetTarget target, const std::optional<std::string>& select_uuid,
                                 bool startup) {
    tarnwick::load_all_presets(*this, target, select_uuid, startup);
}

PresetChoice* MainFrame::preset_choice(PresetSection section) {
    const auto kind = static_cast<SectionKind>(static_cast<int>(section));
    Section* page = sections_[std::size_t(kind)];
    return page ? page->preset_choice() : nullptr;
}

void MainFrame::on_download() {
    const int selection = output_list->GetSelection();
    if (selection == wxNOT_FOUND || size_t(selection) >= session_.outputs.size()) {
        set_status("Select a downloadable output first.", true);
        output_list->SetFocus();
        return;
    }
    const nlohmann::json output = session_.outputs[size_t(selection)];
    std::string file_name = text_member(output, "filename");
    if (file_name.empty()) file_name = "output";

    // The chooser is offered a plain local name that is still free (every
    // output may already have been downloaded there): the service's text may
    // hold folder parts or be longer than a file name can be.
    const std::string proposed = safe_output_path(session_.output_folder, file_name).filename().string();
    auto destination =
        prompts().save_file(this, "Save completed output", session_.output_folder, proposed, "");
    if (!destination) return;
    if (std::filesystem::exists(*destination)) {
        set_status(
            "That destination already exists. Choose a new file name; existing files are never overwritten.",
            true);
        return;
    }
    std::shared_ptr<AuphonicClient> service;
    try {
        service = client();
    } catch (const AuphonicError& error) {
        set_status(error.what(), true);
        return;
    }
    const std::string url = text_member(output, "download_url");
    const std::filesystem::path path = *destination;
    auto done = run_short("Downloading output", [service, url, path, file_name](
                                                    const CancelFlag& cancel, const ProgressUpdate& update) {
        service->set_cancel_flag(&cancel);
        update("Downloading " + file_name + ".");
        service->download(url, path);
        return std::any(path);
    });
    if (!done) return;
    set_status("Download complete. Saved as " + path.filename().string() + ".");
    output_list->SetFocus();
}

void MainFrame::on_open_output_folder() {
    try {
        std::filesystem::create_directories(session_.output_folder);
        platform::open_with_default_program(session_.output_folder);
    } catch (const std::system_error& error) {
        // The operating system's reason, not the library's text around it.
        set_status("Could not open the outputs folder: " + error.code().message() + ".", true);
        return;
    } catch (const std::exception& error) {
        set_status(std::string("Could not open the outputs folder: ") + error.what(), true);
        return;
    }
    set_status("Opened outputs folder " + session_.output_folder.string() + ".");
}

void MainFrame::on_open_status_report() {
    ReadingDialog dialog(this, "Status report", status_message_);
    dialog.ShowModal();
}

void MainFrame::show_reading_report(const std::string& title, const std::string& text) {
    // The focused window may be destroyed while the report is open.
    wxWeakRef<wxWindow> focused = wxWindow::FindFocus();
    {
        ReadingDialog dialog(this, title, text);
        prompts().show_modal(dialog);
    }
    if (focused && focused->IsShownOnScreen() && focused->IsEnabled()) focused->SetFocus();
}

void MainFrame::clear_outputs() {
    SectionHost::clear_outputs();
    output_list->Clear();
    output_list->Append(NO_OUTPUTS);
    download_button->Disable();
}

void MainFrame::on_production_report() {
    if (notebook->GetSelection() == int(SectionKind::history)) {
        history_->on_production_report();
    } else if (session_.current_production) {
        show_reading_report("Production report", production_report(*session_.current_production));
    } else {
        set_status("Process a recording or select a production in History first.", true);
    }
}

void MainFrame::on_account_information() {
    wxWeakRef<wxWindow> focused(wxWindow::FindFocus());
    std::shared_ptr<AuphonicClient> service;
    try {
        service = client();
    } catch (const AuphonicError& error) {
        set_status(error.what(), true);
        return;
    }
    auto done =
        run_short("Loading account information", [service](const CancelFlag&, const ProgressUpdate& update) {
            update("Loading account information.");
            return std::any(service->user());
        });
    if (!done) return;
    {
        AccountDialog dialog(this, std::any_cast<const nlohmann::json&>(*done));
        prompts().show_modal(dialog);
    }
    if (focused && !focused->IsBeingDeleted() && focused->IsShownOnScreen() && focused->IsEnabled()) {
        focused->SetFocus();
    }
}

void MainFrame::on_check_updates() {
    UpdateFlowHost host{this, prompts_.get(), [this](const std::string& message) { set_status(message); },
                        [this] { Close(true); }};
    check_for_updates(host);
}

void MainFrame::on_about() {
    wxWeakRef<wxWindow> focused = wxWindow::FindFocus();
    std::filesystem::path executable;
    try {
        executable = platform::executable_path();
    } catch (const std::exception&) {
        // The text then names no folder; the box itself still helps.
    }
    {
        ReadingDialog dialog(this, "About Tarnwick", about_text(executable), true);
        prompts_->show_modal(dialog);
    }
    if (focused && focused->IsEnabled()) focused->SetFocus();
}

}  // namespace tarnwick
