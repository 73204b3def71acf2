#pragma once

// Accessible names, help texts and keyboard shortcuts for controls. Every
// control of the program is created through these. GUI thread only.
// Annotation failures are logged at error level (never shown, never thrown).

#include <wx/string.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/window_role.h"

class wxWindow;
class wxTextCtrl;
class wxSizer;
class wxStaticText;
class wxChoice;
class wxDialog;
class wxStdDialogButtonSizer;

namespace tarnwick {

// Gives the control its toolkit name and accessible name; returns it. A
// second naming updates the name and binds nothing more.
wxWindow* reliable_name(wxWindow* control, const std::string& accessible_name);

// Names the control, resolves and applies its help text (help tables first),
// binds select-on-focus for editable text; returns the same control.
wxWindow* name(wxWindow* control, const std::string& accessible_name, const std::string& help_text = "");
template <class Control>
Control* name(Control* control, const std::string& accessible_name, const std::string& help_text = "") {
    name(static_cast<wxWindow*>(control), accessible_name, help_text);
    return control;
}

// A named text field with a hidden label created before it. The parent owns both.
wxTextCtrl* named_text_control(wxWindow* parent, const std::string& accessible_name,
                               const std::string& help_text = "", const wxString& value = wxString(),
                               long style = 0, const wxString& window_name = wxString());

// Places a visible label and the control in a vertical sizer; reuses and shows
// the control's field label when it has one, else creates it in `parent`.
void add_labeled(wxWindow* parent, wxSizer* sizer, const wxString& label, wxWindow* control);

// Adds the mnemonic for a shortcut such as "Alt+B" to the control's label
// (the control itself for a button, else its field label) and exposes the
// shortcut to assistive technology. Repeated calls never add a second mnemonic.
void set_control_shortcut(wxWindow* control, const std::string& shortcut);

// Attaches the help topic filed under the choice's toolkit name: its "what"
// text as tooltip, and the full topic for the current selection on request.
// A choice without a topic is logged and left unchanged.
wxChoice* set_choice_help(wxChoice* choice);

// The complete help text for Shift+F1.
std::string context_description(wxWindow* control);

// Stores the help text (even empty) as the control's context help, tooltip
// and toolkit help text. Used by the main window's button help pass.
void set_context_help_text(wxWindow* control, const std::string& text);

// Names the first text field of a toolkit text-entry dialog "Preset name" with
// `help_text`; returns it. Throws std::logic_error ("The preset-name dialogue
// has no text field.") when the dialog has none.
wxTextCtrl* set_preset_name_help(wxWindow* dialog, const std::string& help_text);

// The indices of all selected items, ascending: wxListBox, wxDataViewCtrl
// (including wxDataViewListCtrl), wxListCtrl. Empty for other windows.
std::vector<long> selected_indices(wxWindow* list_control);

// OK and Cancel, named and helped, with the dialog's affirmative and escape
// ids; the caller places the returned sizer (owned by whatever holds it).
wxStdDialogButtonSizer* dialog_buttons(wxDialog* dialog, wxWindow* parent);

// Brings `window` to the front each time it is shown: only an active window
// is presented by a screen reader, and without a window manager a new window
// does not become active by itself.
void raise_when_shown(wxWindow* window);

// Gives a dialog an empty toolkit name, so that its title is what a screen
// reader reads, presents it as a dialog (or an alert) rather than a plain
// frame, and brings it to the front when it is shown: only an active window
// is presented by the screen reader, and without a window manager a new
// window does not become active by itself.
void present_as_dialog(wxDialog* dialog, platform::WindowRole role = platform::WindowRole::dialog);

// A text that introduces a window: read as the window's own text when it
// opens (it also becomes the window's accessible description, which a
// screen reader reads when it finds no such text), never taken as the name
// of the control after it. Call once the text is set. Returns `text`.
wxStaticText* introduction_text(wxStaticText* text);

// A text field's selection and insertion point, noted before a modal window
// takes the focus; both empty for any other control.
struct TextState {
    std::optional<std::pair<long, long>> selection;
    std::optional<long> insertion_point;
};
TextState noted_text_state(wxWindow* control);

// Gives the focus back to `control` after a modal window closed; nothing when
// it is null (pass a wxWeakRef's value) or being destroyed. A recorded
// selection (from, to) is selected again, or, when from == to, the insertion
// point is put back; either wins over select-on-focus.
void _restore_focus(wxWindow* control, std::optional<std::pair<long, long>> selection = std::nullopt,
                    std::optional<long> insertion_point = std::nullopt);

}  // namespace tarnwick
