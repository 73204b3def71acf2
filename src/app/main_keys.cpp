// The main window's keyboard map: Control+1 to 4, the Alt letters, F6 and
// Control+F6.
#include <wx/accel.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/notebook.h>

#include <vector>

#include "app/main_frame.h"
#include "help/keyboard_map.h"
#include "sections/status_area.h"
#include "ui/modal_state.h"
#include "ui/naming.h"

namespace tarnwick {

namespace {

// Walks the parent chain upwards. The container counts as inside itself, and a null window is
// inside nothing.
bool inside(const wxWindow* window, const wxWindow* container) {
    for (; window != nullptr; window = window->GetParent()) {
        if (window == container) return true;
    }
    return false;
}

// Shown as far up as `container`. Unlike IsShownOnScreen this does not ask
// whether the window itself is on screen yet.
bool shown_within(const wxWindow* window, const wxWindow* container) {
    // The walk stops before the container, so its own shown flag is not asked. One hidden ancestor
    // below it, such as the page of an unselected tab, is enough for false.
    for (; window != nullptr && window != container; window = window->GetParent()) {
        if (!window->IsShown()) return false;
    }
    return true;
}

}  // namespace

bool MainFrame::takes_main_keys() const {
    // The toolkit does not always disable this window under a modal one, so
    // an open modal dialog is asked for directly.
    if (!IsEnabled() || modal_dialog_open()) return false;
    wxWindow* focus = FindFocus();
    // No focused window counts as a yes; focus in another top-level window, even an enabled one,
    // is a no.
    return focus == nullptr || wxGetTopLevelParent(focus) == this;
}

void MainFrame::build_keyboard_map() {
    std::vector<wxAcceleratorEntry> entries;
    entries.emplace_back(wxACCEL_CTRL, int(','), wxID_PREFERENCES);
    entries.emplace_back(wxACCEL_CTRL | wxACCEL_SHIFT, int('C'), command_centre_id_);
    entries.emplace_back(wxACCEL_CTRL | wxACCEL_SHIFT, int('I'), account_id_);
    for (const SectionShortcut& section : SECTION_SHORTCUTS) {
        const int id = NewControlId();
        // Section numbers start at 1 and notebook pages at 0: section 3 gets the key '0' + 3,
        // which is '3', and page 2. The key sum holds only for single digits.
        const int page = section.number - 1;
        entries.emplace_back(wxACCEL_CTRL, int('0' + section.number), id);
        Bind(
            wxEVT_MENU, [this, page](wxCommandEvent&) { select_section(page); }, id);
    }
    for (const MainShortcut& row : MAIN_SHORTCUTS) {
        const int id = NewControlId();
        const char letter = row.letter;
        entries.emplace_back(wxACCEL_ALT, int(letter), id);
        Bind(
            wxEVT_MENU, [this, letter](wxCommandEvent&) { on_main_shortcut(letter); }, id);
        // The mnemonic and the accessible shortcut of every target; a control
        // that serves several sections gets the same text each time.
        for (int page = 0; page < int(SECTION_COUNT); ++page) {
            if (!main_shortcut_applies(letter, page)) continue;
            if (wxWindow* target = shortcut_target_on(letter, page)) {
                set_control_shortcut(target, alt_shortcut_text(letter));
            }
        }
    }
    // The table is a snapshot of the entries, so it is built only after both loops have added
    // theirs.
    SetAcceleratorTable(wxAcceleratorTable(int(entries.size()), entries.data()));

    Bind(wxEVT_CHAR_HOOK, &MainFrame::on_char_hook, this);
    Bind(wxEVT_CHILD_FOCUS, &MainFrame::on_child_focus, this);
}

// The section is asked first, so its own target wins over one in the status area for the same
// letter. A page out of range, such as the -1 of a notebook without a selection, goes straight to
// the status area.
wxWindow* MainFrame::shortcut_target_on(char letter, int page) const {
    if (page >= 0 && std::size_t(page) < SECTION_COUNT && sections_[std::size_t(page)]) {
        if (wxWindow* target = sections_[std::size_t(page)]->shortcut_target(letter)) return target;
    }
    return status_area_->shortcut_target(letter);
}

wxWindow* MainFrame::main_shortcut_target(char letter) const {
    const int page = notebook_->GetSelection();
    if (!main_shortcut_applies(letter, page)) return nullptr;
    return shortcut_target_on(letter, page);
}

void MainFrame::select_section(int page) {
    if (page < 0 || std::size_t(page) >= notebook_->GetPageCount()) return;
    notebook_->SetSelection(std::size_t(page));
    notebook_->SetFocus();
}

void MainFrame::on_main_shortcut(char letter) {
    if (!takes_main_keys()) return;
    wxWindow* target = main_shortcut_target(letter);
    // The click below is sent straight to the handler, which would run even for a disabled or
    // hidden button, so both states are tested here.
    if (target == nullptr || !target->IsEnabled() || !shown_within(target, this)) return;
    if (auto* button = dynamic_cast<wxButton*>(target)) {
        // The event carries the button's id and object, so handlers bound by id or reading the
        // source see it as they would a real click.
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    } else {
        target->SetFocus();
    }
}

// The page is changed first because the shortcut looks up its target on the selected page. An
// absent or out-of-range page leaves the selection as it is.
void MainFrame::run_page_command(char letter, std::optional<int> page) {
    if (page && *page >= 0 && std::size_t(*page) < notebook_->GetPageCount()) {
        notebook_->SetSelection(std::size_t(*page));
    }
    on_main_shortcut(letter);
}

void MainFrame::return_from_outputs() {
    wxWindow* control = outputs_return_control_.get();
    if (control != nullptr && !control->IsBeingDeleted()) {
        if (outputs_return_page_ && *outputs_return_page_ >= 0 &&
            std::size_t(*outputs_return_page_) < notebook_->GetPageCount()) {
            // The page comes back before the test below, since a control on an unselected page
            // would not count as shown.
            notebook_->SetSelection(std::size_t(*outputs_return_page_));
        }
        if (control->IsEnabled() && shown_within(control, this)) {
            control->SetFocus();
            return;
        }
    }
    // Reached when nothing was remembered, or the control is being deleted, disabled or hidden.
    // The remembered page may already have been selected by then.
    notebook_->SetFocus();
}

void MainFrame::on_char_hook(wxKeyEvent& event) {
    wxWindow* focus = FindFocus();
    if (event.GetKeyCode() != WXK_F6 || focus == nullptr || wxGetTopLevelParent(focus) != this) {
        event.Skip();
        return;
    }
    // The modifiers must match exactly: Shift+F6 and Control+Shift+F6 fall to the default and go
    // on to the focused control.
    switch (event.GetModifiers()) {
        case wxMOD_NONE:
            status_area_->outputs_list()->SetFocus();
            return;
        case wxMOD_CONTROL:
            // Inside the sections there is nothing to return to; the key is spent.
            if (!inside(focus, notebook_)) return_from_outputs();
            return;
        default:
            event.Skip();
    }
}

void MainFrame::on_child_focus(wxChildFocusEvent& event) {
    event.Skip();
    wxWindow* focus = FindFocus();
    // Focus outside the notebook leaves the record alone, so after F6 it still names the control
    // that Control+F6 returns to.
    if (focus != nullptr && inside(focus, notebook_)) {
        outputs_return_control_ = focus;
        outputs_return_page_ = notebook_->GetSelection();
    }
}

}  // namespace tarnwick
