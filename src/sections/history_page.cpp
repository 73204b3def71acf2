/*
 * Lists the account's productions page by page and acts on the selected one: its files, a
 * download, a report or its deletion. Rows of the list stand in the same order as
 * history_.records, so a handler turns a row number straight into a record, and the two must
 * change together. Fetches and downloads go through the host's run_short, with workers that
 * capture copies instead of page state. Deletion runs on a detached thread, whose outcome returns
 * through DeletionHandback and a queued call to finish_delete.
 */
#include "sections/history_page.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <mutex>
#include <thread>

#include "platform/accessible_annotation.h"
#include "record_texts/report_text.h"
#include "reports/production_files_dialog.h"
#include "runs/production_runner.h"
#include "service/auphonic_client.h"
#include "service/record_text.h"
#include "ui/naming.h"
#include "ui/readable_list.h"
#include "ui/reading_dialog.h"
#include "ui/section_host.h"
#include "ui/session.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

// These texts describe behaviour set up further down, such as Enter and Delete on a list item, so
// a change to the bindings or to on_history_key needs new wording here.
const char* const OPEN_FILES_HELP =
    "Opens the available finished files for this production. Choose a file to download, or download all the "
    "files when there is more than one. Enter on the History item opens the same window.";
const char* const DOWNLOAD_ALL_HELP =
    "Downloads all available finished files for the selected production to your outputs folder. Existing "
    "local files are kept and new names are chosen where needed. This does not process the recording again.";
const char* const DELETE_HELP =
    "Asks to permanently delete the selected production and its stored files from Auphonic. Files already "
    "downloaded to this computer are kept. Check the title in the confirmation before choosing Yes. Delete "
    "on "
    "a selected History item opens the same confirmation.";
const char* const LOAD_OLDER_HELP =
    "Adds the next group of older productions to this list. Use this when the recording you want is older "
    "than the currently loaded entries.";

// True as soon as one output file has a non-empty download address. A record that is no object, or
// whose output_files is absent, not an array or empty, gives false, and on_history_outputs then
// shows the report instead of the files window.
bool has_download(const nlohmann::json& production) {
    if (!production.is_object()) return false;
    auto files = production.find("output_files");
    if (files == production.end() || !files->is_array()) return false;
    for (const auto& file : *files) {
        if (!text_member(file, "download_url").empty()) return true;
    }
    return false;
}

}  // namespace

// Where the deletion thread hands its outcome to the GUI thread. The page
// closes it, under the lock, as it is destroyed; the thread queues the
// outcome on the page only under the same lock, so the queueing never meets
// a page that is gone, and an outcome already queued dies with the page.
struct DeletionHandback {
    std::mutex mutex;
    // Null tells the deletion thread to drop its outcome. Read and cleared under the mutex.
    HistoryPage* page = nullptr;
};

HistoryPage::HistoryPage(wxWindow* parent, SectionHost& host, bool auto_load)
    : Section(parent, host, SectionKind::history),
      loader_([this] { on_history(false); }),
      auto_load_(auto_load),
      handback_(std::make_shared<DeletionHandback>()) {
    // The hand-back is held by shared_ptr because a deletion thread may outlive the page; its own
    // copy keeps the mutex alive until it has finished.
    handback_->page = this;

    refresh_ = add_button("Refresh production history");
    // The four columns go with the four cells used per record and with the vector size in
    // append_rows; a new column has to be added in all of these places.
    list_ = new ReadableList(this, "Production history",
                             {{"Title", 330}, {"Type", 100}, {"Status", 110}, {"Created", 190}}, false);
    list_->SetMinSize(wxSize(-1, 200));
    GetSizer()->Add(list_, 1, wxEXPAND | wxALL, 5);
    open_files_ = add_button("Open files for selected production");
    download_all_ = add_button("Download all files for selected production");
    delete_ = add_button("Delete selected production");
    load_older_ = add_button("Load older productions");
    name(open_files_, "Open files for selected production", OPEN_FILES_HELP);
    name(download_all_, "Download all files for selected production", DOWNLOAD_ALL_HELP);
    name(delete_, "Delete selected production", DELETE_HELP);
    name(load_older_, "Load older productions", LOAD_OLDER_HELP);
    // There is no older page to ask for until a first one has arrived; on_history then sets the
    // state after each load.
    load_older_->Disable();

    refresh_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_history(false); });
    load_older_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_history(true); });
    open_files_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_history_outputs(); });
    download_all_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_history_download(); });
    delete_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_history_delete(); });
    list_->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent&) { on_history_outputs(); });
    list_->Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, [this](wxDataViewEvent&) { on_history_menu(); });
    list_->Bind(wxEVT_KEY_DOWN, &HistoryPage::on_history_key, this);

    set_shortcuts({'R', 'L', 'V', 'D', 'X', 'Y'});
    FitInside();
}

// The thread takes this lock after its request to the service has ended, so closing the page waits
// at most for the brief queueing step and not for the network.
HistoryPage::~HistoryPage() {
    std::lock_guard lock(handback_->mutex);
    handback_->page = nullptr;
}

wxWindow* HistoryPage::shortcut_target(char letter) const {
    switch (letter) {
        case 'R':
            return refresh_;
        case 'L':
            return list_;
        case 'V':
            return open_files_;
        case 'D':
            return download_all_;
        case 'X':
            return delete_;
        case 'Y':
            return load_older_;
        default:
            return nullptr;
    }
}

void HistoryPage::on_selected() {
    // loaded_ is set when on_history receives a page, so after a load that brought none the next
    // visit tries again.
    if (!auto_load_ || loaded_ || !host().session().api_key) return;
    // Queued calls die with the page, so `this` is safe in them.
    CallAfter([this] {
        // The user may have moved on, or a load may have finished, meanwhile.
        if (!showing() || loaded_ || !loader_) return;
        loader_();
    });
}

// A parent that is not a book control counts as not showing, which also keeps the automatic load
// from running.
bool HistoryPage::showing() const {
    const auto* book = dynamic_cast<const wxBookCtrlBase*>(GetParent());
    return book && book->GetCurrentPage() == this;
}

// The silent counterpart of selected_history, used to remember the selection across a reload. A
// row of -1 turns into the largest size_t in the cast and so fails the bounds check as well.
std::optional<std::string> HistoryPage::selected_uuid() const {
    const std::vector<long> rows = list_->selected_rows();
    if (rows.empty() || std::size_t(rows.front()) >= history_.records.size()) return std::nullopt;
    return text_member(history_.records[std::size_t(rows.front())], "uuid");
}

std::optional<nlohmann::json> HistoryPage::selected_history() {
    const std::vector<long> rows = list_->selected_rows();
    if (rows.empty() || rows.front() < 0 || std::size_t(rows.front()) >= history_.records.size()) {
        refuse("Select one production in History first.", list_);
        return std::nullopt;
    }
    // Returns a copy, so callers can go on using the record when the list is reloaded or
    // shortened.
    return history_.records[std::size_t(rows.front())];
}

void HistoryPage::select_row(std::size_t row) {
    list_->select_only(long(row));
    list_->EnsureVisible(list_->RowToItem(int(row)));
}

void HistoryPage::render_history(const std::optional<std::string>& select_uuid, std::size_t fallback) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(history_.records.size());
    for (const auto& record : history_.records) rows.push_back(history_row(record));
    // Replacing the rows loses the selection, so it is worked out again from the records
    // afterwards. With no records there is no row to select.
    list_->set_rows(rows);
    if (auto row = history_selection(history_.records, select_uuid, fallback)) select_row(*row);
}

// Expects the list to hold exactly the rows for the records before `first`; otherwise row numbers
// and records would drift apart. on_history checks this before calling and rebuilds the list if it
// does not hold.
void HistoryPage::append_rows(std::size_t first) {
    // Only the new rows are added: each older page costs the same however
    // many are listed already.
    wxVector<wxVariant> values(4);
    // Holds back repainting while up to a whole page of rows goes in; Thaw below must match it.
    list_->Freeze();
    for (std::size_t index = first; index < history_.records.size(); ++index) {
        const std::vector<std::string> cells = history_row(history_.records[index]);
        for (std::size_t column = 0; column < values.size(); ++column) {
            values[column] = wxVariant(wx(cells[column]));
        }
        list_->AppendItem(values);
    }
    list_->Thaw();
}

void HistoryPage::on_history(bool more) {
    SectionHost& host = this->host();
    std::shared_ptr<AuphonicClient> service = host.client_or_report();
    if (!service) return;
    // Remembered before the load, because the page that arrives may replace the records that give
    // the row its meaning. The offset is likewise read here, so the worker needs nothing from the
    // page.
    const std::optional<std::string> keep = selected_uuid();
    const std::size_t offset = more ? history_.offset : 0;
    host.run_short(
        "Loading history",
        [service, offset](const CancelFlag&, const ProgressUpdate& update) {
            update("Loading production history.");
            return std::any(service->productions(HISTORY_PAGE_SIZE, int(offset)));
        },
        [this, &host, keep, offset, more](const std::any& result) {
            // The cast must name the very type the worker put into the any, or it throws.
            const auto& page = std::any_cast<const nlohmann::json&>(result);
            const std::size_t received = page.is_array() ? page.size() : 0;
            // Taken before apply_page changes the records, so it can be compared with the number
            // of rows still on screen.
            const std::size_t listed = history_.records.size();
            const std::size_t first = history_.apply_page(page, offset, more);
            loaded_ = true;
            // A full page is the sign that older productions may follow. With pages of 100,
            // receiving 100 enables the button and 40 disables it. If the account holds exactly
            // 200, the button stays enabled after the second page, and a third, empty page turns
            // it off. The count is of what the service sent, not of what was added to the list.
            load_older_->Enable(received >= std::size_t(HISTORY_PAGE_SIZE));
            // Appending is enough when the list was in step with the records before this page. A
            // refresh, or a list out of step, is rebuilt from the start.
            if (more && list_->row_count() == listed) {
                append_rows(first);
                if (auto row = history_selection(history_.records, keep, 0)) select_row(*row);
            } else {
                render_history(keep);
            }
            host.set_status("Loaded " + std::to_string(history_.records.size()) +
                                " previous productions. Press Enter to open their files, or Delete to remove "
                                "the selected production.",
                            true);
            list_->SetFocus();
        });
}

void HistoryPage::show_report(const std::string& title, const nlohmann::json& record) {
    ReadingDialog report(&host().window(), title, production_report(record));
    host().prompts().show_modal(report);
}

// Just the uuid comes from the listed record; the production itself is fetched, so callers see its
// present state and not the one from when the list was loaded. Callers need no message of their
// own for a missing selection, as selected_history has given it.
std::optional<ProductionRecord> HistoryPage::load_selected_production(const std::string& title) {
    const std::optional<nlohmann::json> record = selected_history();
    if (!record) return std::nullopt;
    std::shared_ptr<AuphonicClient> service = host().client_or_report();
    if (!service) return std::nullopt;
    const std::string uuid = text_member(*record, "uuid");
    auto done =
        host().run_short(title, [service, uuid, title](const CancelFlag&, const ProgressUpdate& update) {
            update(title + ".");
            return std::any(service->production(uuid));
        });
    if (!done) return std::nullopt;
    return std::any_cast<const ProductionRecord&>(*done);
}

void HistoryPage::on_history_outputs() {
    const std::optional<ProductionRecord> production = load_selected_production("Loading production files");
    if (!production) return;
    // The files window lists the files itself; the status about the main
    // window's outputs list is not read out over it.
    host().production_complete(*production, !has_download(*production));
    if (has_download(*production)) {
        ProductionFilesDialog dialog(host(), *production);
        host().prompts().show_modal(dialog);
    } else {
        show_report("Production report", *production);
    }
    list_->SetFocus();
}

void HistoryPage::on_history_download() {
    const std::optional<nlohmann::json> record = selected_history();
    if (!record) return;
    SectionHost& host = this->host();
    std::shared_ptr<AuphonicClient> service = host.client_or_report();
    if (!service) return;
    const std::string uuid = text_member(*record, "uuid");
    // Copied before the work starts, so the worker does not read the session.
    const std::filesystem::path folder = host.session().output_folder;
    auto done = host.run_short(
        "Downloading production files",
        [service, uuid, folder](const CancelFlag& cancel, const ProgressUpdate& update) {
            // A cancel ends the file in transfer at once; the files saved before it stay.
            service->set_cancel_flag(&cancel);
            update("Loading production files.");
            ProductionRecord production = service->production(uuid);
            return std::any(
                download_completed_outputs(*service, std::move(production), folder, update, &cancel));
        },
        {}, true);
    if (!done) return;
    // A reference into `done`, which lives until the end of the method and so covers both uses
    // below.
    const auto& production = std::any_cast<const ProductionRecord&>(*done);
    host.production_complete(production);
    show_report("Production download report", production);
    list_->SetFocus();
}

void HistoryPage::on_production_report() {
    const std::optional<ProductionRecord> production = load_selected_production("Loading production report");
    if (!production) return;
    // Sets the current production directly, without the production_complete call that opening
    // files or downloading makes. finish_delete clears it again if that production is deleted.
    host().session().current_production = *production;
    show_report("Production report", *production);
}

void HistoryPage::on_history_delete() {
    // The flag is set only after the user has agreed and a client exists, so the earlier returns
    // leave it clear. finish_delete resets it.
    if (delete_pending_) return;
    const std::optional<nlohmann::json> record = selected_history();
    if (!record) return;
    SectionHost& host = this->host();
    const std::string uuid = text_member(*record, "uuid");
    // A selected row exists, since selected_history has just returned its record. The number is
    // kept as the place to select once that row has gone.
    const std::size_t row = std::size_t(list_->selected_rows().front());
    const std::string title = production_title(*record);

    const Prompts::Answer answer = host.prompts().message_box(
        &host.window(),
        "Delete \"" + title +
            "\" from Auphonic?\n\nThis permanently removes the production and its stored files from your "
            "Auphonic account. Files already downloaded to your computer are kept.",
        "Delete Auphonic production", Prompts::Style::warning_yes_no);
    if (answer != Prompts::Answer::yes) {
        list_->SetFocus();
        return;
    }
    std::shared_ptr<AuphonicClient> service = host.client_or_report();
    if (!service) return;

    delete_pending_ = true;
    // The thread captures copies and the hand-back but not `this`, so its one way to the page is
    // the pointer it reads under the lock.
    std::thread([service = std::move(service), handback = handback_, uuid, row, title] {
        std::optional<std::string> error;
        // An exception that left the thread function would end the program, so a failure is turned
        // into text and travels to finish_delete like a success.
        try {
            service->delete_production(uuid);
        } catch (...) {
            error = error_message(std::current_exception());
        }
        std::lock_guard lock(handback->mutex);
        HistoryPage* page = handback->page;
        if (page == nullptr) return;  // the window is gone: the outcome is dropped
        // Queued while the lock is held, so the destructor cannot run past it in between. The call
        // itself runs later on the GUI thread, where widgets may be touched.
        page->CallAfter([page, uuid, row, title, error] { page->finish_delete(uuid, row, title, error); });
    }).detach();
}

void HistoryPage::finish_delete(const std::string& uuid, std::size_t row, const std::string& title,
                                const std::optional<std::string>& error) {
    SectionHost& host = this->host();
    // A page or main window on its way out may have lost some of its controls, so nothing is
    // updated.
    if (IsBeingDeleted() || host.window().IsBeingDeleted()) return;
    // Cleared before the error is looked at, so the user can try again after a failure.
    delete_pending_ = false;
    if (error) {
        host.set_status("Could not delete \"" + title + "\". " + *error, true);
        return;
    }
    // The user may have moved the selection while the deletion ran.
    const std::optional<std::string> keep = selected_uuid();
    history_.remove(uuid);
    // If the deleted production was still selected, its uuid is no longer found and `row` decides.
    // Of ten records, deleting row 4 selects the one that moved up into row 4; deleting the last,
    // row 9, leaves nine, so row 8 is selected.
    render_history(keep, row);

    Session& session = host.session();
    // Drops what the session still holds of the deleted production, so that other pages do not go
    // on offering it. The outputs list is tested separately, as it may belong to a different
    // production.
    if (session.current_production && text_member(*session.current_production, "uuid") == uuid) {
        session.current_production.reset();
    }
    if (session.outputs_production_uuid == uuid) host.clear_outputs();
    host.set_status("Deleted \"" + title + "\" from Auphonic. Downloads on this computer have been kept.",
                    true);
    // The deletion ran in the background, so the user may be in a modal dialog, which disables the
    // main window, or on another page. Focus is moved in neither case.
    if (host.window().IsEnabled() && showing()) list_->SetFocus();
}

void HistoryPage::on_history_key(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // Requires Delete without modifiers, so combinations such as Shift+Delete fall through to the
    // list.
    if (key == WXK_DELETE && event.GetModifiers() == wxMOD_NONE) {
        on_history_delete();
        return;
    }
    if (key == WXK_WINDOWS_MENU || (key == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT)) {
        on_history_menu();
        return;
    }
    // Passes other keys on; without it the arrow keys would no longer move through the list.
    event.Skip();
}

void HistoryPage::on_history_menu() {
    if (list_->selected_rows().empty()) return;
    wxMenu menu;
    // Numbered above wxID_HIGHEST to stay clear of the toolkit's own ids.
    enum { open = wxID_HIGHEST + 1, download, report, remove };
    menu.Append(open, "Open files\tEnter");
    menu.Append(download, "Download all files\tAlt+D");
    menu.Append(report, "Production report\tAlt+J");
    menu.Append(remove, "Delete production\tDelete");
    platform::name_popup_menu(menu, "Production actions");
    // Returns once the menu has closed. Dismissing it gives an id that matches no branch, so
    // nothing happens.
    const int chosen = list_->GetPopupMenuSelectionFromUser(menu);
    if (chosen == open) {
        on_history_outputs();
    } else if (chosen == download) {
        on_history_download();
    } else if (chosen == report) {
        on_production_report();
    } else if (chosen == remove) {
        on_history_delete();
    }
}

}  // namespace tarnwick
