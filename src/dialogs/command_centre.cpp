/*
 * Narrows a list of commands as the user types and hands back the one picked. Each text change
 * runs filter(), which rebuilds matches_ and the visible list together, then restarts a timer that
 * ends in say_matches(). Row i of the list stands for matches_[i], and listed_selection() makes
 * that translation for the other methods. Enter in the list, a double click and the Run button all
 * lead to accept(), which sets chosen_ before it ends the modal loop.
 */
#include "dialogs/command_centre.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <algorithm>

#include "base/counted_text.h"
#include "platform/accessible_annotation.h"
#include "ui/naming.h"
#include "ui/notify.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

// The keys named here are handled in on_key(), so a change to either has to be made in both.
const char* const INSTRUCTIONS =
    "Type a command name, shortcut or page. Down Arrow or Enter enters the matches.\n"
    "Enter there runs the selected command; Escape cancels. Control+F returns to search.";
// Long enough for the gap between typed letters, short enough to answer a pause.
constexpr int TYPING_PAUSE_MILLISECONDS = 700;

}  // namespace

CommandCentreDialog::CommandCentreDialog(wxWindow* parent, std::vector<Command> commands)
    : wxDialog(parent, wxID_ANY, "Tarnwick Command Centre", wxDefaultPosition, wxSize(800, 560),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      commands_(std::move(commands)) {
    present_as_dialog(this);
    auto* panel = new wxPanel(this);
    panel->SetName(wxString());
    auto* layout = new wxBoxSizer(wxVERTICAL);

    search_ = named_text_control(panel, "Search commands");
    add_labeled(panel, layout, "Search commands:", search_);
    set_control_shortcut(search_, "Alt+S");

    list_ = name(new wxListBox(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxLB_SINGLE | wxLB_HSCROLL),
                 "Matching commands");
    add_labeled(panel, layout, "Matching commands:", list_);
    // The list takes the free height, not only its natural one.
    layout->GetItem(list_)->SetProportion(1);
    set_control_shortcut(list_, "Alt+C");

    count_ = new wxStaticText(panel, wxID_ANY, wxString());
    layout->Add(count_, 0, wxEXPAND | wxALL, 5);
    layout->Add(new wxStaticText(panel, wxID_ANY, INSTRUCTIONS), 0, wxEXPAND | wxALL, 5);

    run_ = name(new wxButton(panel, wxID_OK, "&Run command"), "Run command");
    auto* cancel = name(new wxButton(panel, wxID_CANCEL, "Cancel"), "Cancel Command Centre");
    // The toolkit's own Cancel mnemonic would take Alt+C from the list.
    platform::show_caption_without_mnemonic(cancel);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(run_);
    buttons->AddButton(cancel);
    buttons->Realize();
    run_->SetDefault();
    SetAffirmativeId(wxID_OK);
    SetEscapeId(wxID_CANCEL);
    layout->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    panel->SetSizer(layout);

    // StartOnce() on a running timer starts it afresh: letters typed at 0, 300 and 600 ms give one
    // announcement, at about 1300 ms.
    search_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        filter();
        // The result is said once the user stops typing, not for every letter.
        typing_pause_.StartOnce(TYPING_PAUSE_MILLISECONDS);
    });
    typing_pause_.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { say_matches(); });
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { update_run_button(); });
    list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { accept(); });
    // The event is not skipped, so wxDialog's own handling of wxID_OK does not run and accept()
    // alone decides whether the dialog ends.
    run_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { accept(); });
    // The hook sees a key before the focused control and the default button do, which lets
    // on_key() give Enter its own meaning in the search.
    Bind(wxEVT_CHAR_HOOK, &CommandCentreDialog::on_key, this);

    // Fills the list, the count and the Run button state for the first showing, so all the
    // controls must exist by now.
    filter();
    CentreOnParent();
    search_->SetFocus();
}

void CommandCentreDialog::filter() {
    // Read before matches_ is replaced, because the selected row only has meaning in the old
    // vector.
    const Command* noted = listed_selection();
    matches_ = matching_commands(commands_, search_->GetValue().utf8_string());

    wxArrayString labels;
    for (const Command* command : matches_) labels.Add(wx(command->label()));
    list_->Set(labels);
    if (!matches_.empty()) {
        // The selection follows the command, not the row. With B selected in A, B, C, a search
        // that leaves B, C selects row 0, still B; one that leaves A, C has lost B and falls back
        // to row 0, A.
        const auto kept = std::find(matches_.begin(), matches_.end(), noted);
        list_->SetSelection(kept != matches_.end() ? int(kept - matches_.begin()) : 0);
    }

    count_->SetLabelText(matches_.empty()
                             ? wxString(NO_MATCHING_COMMANDS)
                             : wx(counted(matches_.size(), "matching command", "matching commands")));
    // Changing the list from code sends no wxEVT_LISTBOX, so the button has to be updated by hand.
    // Without matches nothing is selected and it is disabled.
    update_run_button();
}

void CommandCentreDialog::say_matches() {
    const Command* selected = listed_selection();
    // A selection that is not null means matches_ has an entry, so the test has to stay ahead of
    // front().
    const std::string summary =
        matches_summary(matches_.size(), selected, selected != nullptr && selected == matches_.front());
    // Dropped when the search changed again before it could be said.
    const wxString query = search_->GetValue();
    // The condition may be asked after the dialog is gone; the weak reference is then null and the
    // announcement is dropped.
    wxWeakRef<wxTextCtrl> search(search_);
    notify(count_, summary, [search, query] { return search && search->GetValue() == query; });
}

const Command* CommandCentreDialog::listed_selection() const {
    const int selection = list_->GetSelection();
    if (selection == wxNOT_FOUND || std::size_t(selection) >= matches_.size()) return nullptr;
    return matches_[std::size_t(selection)];
}

void CommandCentreDialog::update_run_button() {
    const Command* selected = listed_selection();
    run_->Enable(selected != nullptr && selected->enabled);
}

void CommandCentreDialog::accept() {
    const Command* selected = listed_selection();
    // Enter in the list and a double click do not pass through the Run button, so its disabled
    // state does not stop them and the check is made again here.
    if (selected == nullptr || !selected->enabled) return;
    chosen_ = selected;
    EndModal(wxID_OK);
}

void CommandCentreDialog::on_key(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    wxWindow* focus = FindFocus();
    const bool in_search = focus == search_;
    const bool in_list = focus == list_;
    const bool enter = key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
    if (modifiers == wxMOD_NONE && enter && in_list) {
        accept();
        return;
    }
    // Enter in the search runs nothing the user has not heard: like Down
    // Arrow it enters the matches, where the selected one is read.
    if (modifiers == wxMOD_NONE && (key == WXK_DOWN || enter) && in_search) {
        // A pending announcement would talk over the list as it takes the focus. With no matches
        // the focus stays in the search and the result is said at once.
        typing_pause_.Stop();
        if (!matches_.empty()) {
            list_->SetFocus();
        } else {
            say_matches();
        }
        return;
    }
    if (modifiers == wxMOD_CONTROL && (key == 'F' || key == 'f')) {
        search_->SetFocus();
        // With the old query selected, the next letter typed replaces it.
        search_->SelectAll();
        return;
    }
    if (modifiers == wxMOD_NONE && key == WXK_ESCAPE) {
        EndModal(wxID_CANCEL);
        return;
    }
    // Keys not used above go on to the focused control; the handled ones return early so that it
    // does not act on them too.
    event.Skip();
}

}  // namespace tarnwick
