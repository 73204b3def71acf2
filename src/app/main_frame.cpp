/*
 * Builds the main window and serves the sections as their host for status messages, the service
 * client, background work and presets. The constructor fills the session before it creates the
 * pages, which are handed this window, and sets up button help and the keyboard map once the
 * controls exist. With auto_start, the first focus, the data folder check and the loading of
 * presets are queued until events are processed. Short background jobs go through run_short(),
 * which turns an error or a cancellation into a status message and an empty result.
 */
#include "app/main_frame.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "base/app_identity.h"
#include "dialogs/options_dialog.h"
#include "dialogs/update_dialogs.h"
#include "help/button_context_help.h"
#include "help/help_tables.h"
#include "platform/announcement_area.h"
#include "platform/file_replace.h"
#include "platform/user_folders.h"
#include "reports/account_dialog.h"
#include "sections/batch_page.h"
#include "sections/history_page.h"
#include "sections/multitrack_page.h"
#include "sections/preset_lists.h"
#include "sections/singletrack_page.h"
#include "sections/status_area.h"
#include "service/auphonic_client.h"
#include "settings/api_key_store.h"
#include "settings/data_folder_check.h"
#include "settings/data_locations.h"
#include "settings/preferences.h"
#include "ui/context_help.h"
#include "ui/focus_return.h"
#include "ui/naming.h"
#include "ui/reading_dialog.h"
#include "ui/window_gate.h"
#include "ui/wx_prompts.h"
#include "ui/wx_text.h"
#include "updates/about_text.h"

namespace tarnwick {

namespace {

std::optional<std::string> read_saved_key() {
    try {
        return load_api_key();
    } catch (...) {
        // A key protected for another user or machine, or a damaged file: start
        // without a key and say nothing; saving a new key replaces the file.
        return std::nullopt;
    }
}

}  // namespace

// The given prompts, or the real dialogs when there are none, are wrapped in an AnswerWatch, so
// questions asked through prompts() are counted for on_command_centre().
MainFrame::MainFrame(bool auto_start, std::unique_ptr<Prompts> prompts)
    : wxFrame(nullptr, wxID_ANY, wx(APP_TITLE), wxDefaultPosition, wxSize(850, 740)),
      prompts_(std::make_unique<AnswerWatch>(prompts ? std::move(prompts) : std::make_unique<WxPrompts>())),
      auto_start_(auto_start) {
    SetName(wxString());
    SetHelpText(wxString());

    session_.output_folder = load_output_folder();
    // A missing key gives JSON null, for which input_start_folder() picks a fallback. value()
    // throws on anything but an object, so this relies on load_preferences() returning an object
    // even for a damaged file.
    session_.input_folder =
        input_start_folder(load_preferences().value(LAST_INPUT_FOLDER_KEY, nlohmann::ordered_json()));
    session_.api_key = read_saved_key();
    session_.journal = std::make_shared<Journal>(journal_file());

    build_menus();
    build_contents();
    Centre();

    // A window of ours waits while the user works in another program.
    set_waiting_reporter(
        [this](const std::string& note) {
            // A message already saved is kept, so a second note does not replace it with the first
            // one. If "Ready" was showing, "Ready" comes back however many notes followed.
            if (status_before_waiting_.empty()) status_before_waiting_ = status_message();
            // Until the user comes back, not only for a few seconds.
            RequestUserAttention(wxUSER_ATTENTION_ERROR);
            set_status(note);
        },
        [this] {
            if (!status_before_waiting_.empty()) set_status(status_before_waiting_, false, false);
            status_before_waiting_.clear();
        });
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::on_close, this);
    // The timer has its own id, so this handler gets no other timer's events. Close() sends a new
    // close event and so enters on_close() again.
    const int close_again = wxWindow::NewControlId();
    close_again_.SetOwner(this, close_again);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { Close(); }, close_again);

    if (auto_start) {
        // Copies that a killed save left behind; the files themselves are whole.
        const std::filesystem::path& data_folder = data_locations().data_folder;
        for (const std::filesystem::path& file :
             {data_locations().preferences_file, data_folder / KEY_FILE_NAME, journal_file()})
            remove_abandoned_copies(file);
        // Queued calls die with the window, so `this` is safe in them.
        CallAfter([this] { notebook_->SetFocus(); });
        // The presets load in the background without a window; the question
        // after them waits its turn while the user is in another program.
        CallAfter([this, saved_key = session_.api_key.has_value()] {
            // Heard before anything is changed that could not be kept.
            const std::filesystem::path& data_folder = data_locations().data_folder;
            if (const auto reason = data_folder_problem(data_folder))
                set_status(unsaved_data_message(data_folder, *reason));
            if (saved_key) load_all_presets(PresetTarget::singletrack, std::nullopt, true);
            // With nothing pending there is no question to ask and no journal change to pass on to
            // the sections.
            if (unfinished_.pending() == 0) return;
            unfinished_.offer();
            after_unfinished_check();
        });
    }
}

MainFrame::~MainFrame() {
    // The reporter's functions capture `this`, so they are removed before the members they use are
    // destroyed.
    set_waiting_reporter({});
}

void MainFrame::on_close(wxCloseEvent& event) {
    // A close that cannot be vetoed goes ahead even while a window waits. Skip() passes the event
    // to the default handler, which destroys the frame.
    if (!window_waiting() || !event.CanVeto()) {
        event.Skip();
        return;
    }
    // Destroying the frame now would pull it from under the waiting window's caller, which is
    // still running. The close is refused, the wait is ended and the timer tries again after 100
    // milliseconds; if a window is waiting then too, the same steps repeat.
    event.Veto();
    stop_waiting();
    // Tried again once the waiting window's caller has gone back.
    close_again_.StartOnce(100);
}

void MainFrame::on_check_unfinished() {
    unfinished_.run();
    after_unfinished_check();
}

void MainFrame::after_unfinished_check() {
    // The slots are used without a null check, so build_contents() must have added a page for each
    // kind.
    for (Section* page : sections_) page->journal_changed();
}

void MainFrame::build_menus() {
    auto* options = new wxMenu;
    // The text after the tab is the key wxWidgets binds to the item, and the ampersand marks its
    // menu letter. collect_commands() spells out the same keys by hand, such as "Alt+O, then U"
    // for the item below, so a change here needs one there.
    options->Append(wxID_PREFERENCES, "&Preferences...\tCtrl+,");
    const int unfinished = wxWindow::NewControlId();
    options->Append(unfinished, "Check &unfinished productions...");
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
        wxEVT_MENU, [this](wxCommandEvent&) { on_check_unfinished(); }, unfinished);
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
    // The frame takes over the bar, and the bar its menus, so none of them is deleted here.
    SetMenuBar(bar);
}

void MainFrame::add_section(Section* page) {
    // Slots follow the kind, while page numbers follow the order of these calls.
    // on_section_changed() uses a page number as a slot index, so sections must be added in
    // SectionKind order; with two swapped, showing one would call on_selected() on the other.
    sections_[std::size_t(page->kind())] = page;
    notebook_->AddPage(page, wx(section_caption(page->kind())));
}

void MainFrame::build_contents() {
    panel_ = new wxPanel(this);
    panel_->SetName(wxString());
    auto* layout = new wxBoxSizer(wxVERTICAL);

    notebook_ = name(new wxNotebook(panel_, wxID_ANY), "Main sections");
    // The notebook is the parent and destroys its pages; the pointers kept here own nothing.
    singletrack_ = new SingletrackPage(notebook_, *this);
    add_section(singletrack_);
    add_section(new BatchPage(notebook_, *this));
    add_section(new MultitrackPage(notebook_, *this));
    history_ = new HistoryPage(notebook_, *this, auto_start_);
    add_section(history_);
    // Bound after the pages are added, so a page change during building does not reach
    // on_selected().
    notebook_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &MainFrame::on_section_changed, this);
    layout->Add(notebook_, 1, wxEXPAND | wxALL, 8);

    // Returns true only when the History page is showing and has dealt with the report itself; on
    // the other pages it returns false.
    status_area_ = std::make_unique<StatusArea>(panel_, *this, [this] {
        if (notebook_->GetSelection() != int(SectionKind::history)) return false;
        history_->on_production_report();
        return true;
    });
    layout->Add(status_area_->sizer(), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    // Hidden except for a moment while the screen reader is handed a message.
    layout->Add(platform::create_announcement_area(panel_), 0, wxEXPAND);
    panel_->SetSizer(layout);

    // The buttons are found by walking the window tree, so one created after this call gets no
    // help text from it.
    configure_button_contexts();
    build_keyboard_map();
}

void MainFrame::configure_button_contexts() {
    // An explicit stack stands in for recursion. The order of the visits does not matter, because
    // each button is handled on its own.
    std::vector<wxWindow*> pending(GetChildren().begin(), GetChildren().end());
    while (!pending.empty()) {
        wxWindow* window = pending.back();
        pending.pop_back();
        for (wxWindow* child : window->GetChildren()) pending.push_back(child);
        auto* button = dynamic_cast<wxButton*>(window);
        if (!button) continue;
        // The label is tried first, without its ampersand, so "&Save" is looked up as "Save". Then
        // comes the control's name, and last the help text the button already has. That last step
        // always gives a string, perhaps an empty one, so the optional can be dereferenced.
        std::optional<std::string> description =
            main_window_button_help(button->GetLabelText().utf8_string());
        if (!description) description = control_help_for(button->GetName().utf8_string());
        if (!description) description = button->GetHelpText().utf8_string();
        set_context_help_text(button, *description);
    }
}

void MainFrame::set_status(const std::string& message, bool focus, bool announce) {
    status_area_->set_status(message, focus, announce);
}

const std::string& MainFrame::status_message() const {
    return status_area_->status_message();
}

void MainFrame::production_complete(const nlohmann::json& record, bool announce) {
    status_area_->show_production(record, announce);
}

std::optional<std::any> MainFrame::run_short(const std::string& title, Worker worker,
                                             const std::function<void(const std::any&)>& on_success,
                                             bool keep_partial) {
    ProgressOutcome outcome = run_with_progress(this, title, std::move(worker));
    // An error is tested before cancellation, so a job that reports both shows the error.
    if (outcome.error) {
        set_status(error_message(outcome.error), true);
        return std::nullopt;
    }
    // With keep_partial, a cancelled job that still returned something is treated as finished: if
    // it had 3 of 10 items, those 3 reach on_success. Without a result, or without keep_partial,
    // it counts as cancelled.
    if (outcome.cancelled && (!keep_partial || !outcome.result.has_value())) {
        set_status("Operation cancelled safely.", true);
        return std::nullopt;
    }
    // Must run before the move below, which may leave the result empty.
    if (on_success) on_success(outcome.result);
    return std::move(outcome.result);
}

void MainFrame::on_section_changed(wxBookCtrlEvent& event) {
    event.Skip();
    const int selection = event.GetSelection();
    // The selection is -1 when no page is selected, so the sign is tested before the cast to an
    // unsigned index.
    if (selection >= 0 && std::size_t(selection) < SECTION_COUNT && sections_[std::size_t(selection)]) {
        sections_[std::size_t(selection)]->on_selected();
    }
}

std::shared_ptr<AuphonicClient> MainFrame::client() {
    if (!session_.api_key) {
        // A key saved during this visit to Options serves the action that
        // asked; without one the action is abandoned.
        on_options();
        // on_options() returns only when its dialog has closed, so the key can be tested again at
        // once.
        if (!session_.api_key) throw AuphonicError("Save an Auphonic API key in Options first.");
    }
    // Made anew from the session on each call, so a key changed in Options applies to the next
    // action. The shared pointer lets a worker keep its client for as long as it runs.
    auto made = std::make_shared<AuphonicClient>(*session_.api_key, AuphonicClient::DEFAULT_TIMEOUT,
                                                 session_.service_endpoint);
    made->set_retry_waits(session_.retry_waits);
    return made;
}

void MainFrame::on_options() {
    // At once rather than queued: a caller that moves the focus on after this
    // (to "Open status report" after a failure, say) must have the last word.
    FocusReturn focus(notebook_);
    // Must be declared after `focus`: locals are destroyed in reverse order, so the dialog is gone
    // before the focus goes back.
    OptionsDialog dialog(*this);
    prompts().show_modal(dialog);
}

void MainFrame::load_all_presets(PresetTarget target, const std::optional<std::string>& select_uuid,
                                 bool startup) {
    // The namespace is spelled out because the bare name would find this member function instead.
    tarnwick::load_all_presets(*this, target, select_uuid, startup);
}

PresetChoice* MainFrame::preset_choice(PresetSection section) {
    // Converted by number, so the values of PresetSection must match those of SectionKind.
    const auto kind = static_cast<SectionKind>(static_cast<int>(section));
    Section* page = sections_[std::size_t(kind)];
    return page ? page->preset_choice() : nullptr;
}

void MainFrame::clear_outputs() {
    // This override hides the base version, so the base part of the clearing has to be called by
    // name.
    SectionHost::clear_outputs();
    status_area_->clear_outputs();
}

void MainFrame::on_account_information() {
    FocusReturn focus;
    const std::shared_ptr<AuphonicClient> service = client_or_report();
    if (!service) return;
    // The worker only fetches, holding the client through its own copy of the pointer. The dialog
    // is built after run_short() has returned, back on the GUI thread.
    auto done =
        run_short("Loading account information", [service](const CancelFlag&, const ProgressUpdate& update) {
            update("Loading account information.");
            return std::any(service->user());
        });
    if (!done) return;
    // The cast must name the type the worker stored, or it throws std::bad_any_cast. The reference
    // points into `done`, which outlives the dialog.
    AccountDialog dialog(this, std::any_cast<const nlohmann::json&>(*done));
    prompts().show_modal(dialog);
}

void MainFrame::on_check_updates() {
    // The last callback forces the close, so on_close() cannot veto it and lets it through even
    // while a window waits.
    UpdateFlowHost host{this, prompts_.get(), [this](const std::string& message) { set_status(message); },
                        [this] { Close(true); }};
    check_for_updates(host);
}

void MainFrame::on_about() {
    FocusReturn focus;
    std::filesystem::path executable;
    try {
        executable = platform::executable_path();
    } catch (const std::exception&) {
        // The text then names no folder; the box itself still helps.
    }
    ReadingDialog dialog(this, "About Tarnwick", about_text(executable), true);
    set_context_help_text(dialog.close_button(), "Closes the About information and returns to the app.");
    prompts_->show_modal(dialog);
}

}  // namespace tarnwick
