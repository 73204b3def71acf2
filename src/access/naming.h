#pragma once

// Accessible names, help texts and keyboard shortcuts for controls. Every
// control of the program is created through these. GUI thread only.

#include <string>
#include <vector>

#include <wx/string.h>

class wxWindow;
class wxTextCtrl;
class wxSizer;
class wxStaticText;
class wxChoice;
class wxDialog;
class wxStdDialogButtonSizer;

namespace tarnwick {

// Gives the control its toolkit name and accessible name; returns it.
wxWindow* reliable_name(wxWindow* control, const std::string& accessible_name);

// Names the control, resolves and applies its help text (help tables first),
// binds select-on-focus for editable text; returns the same control.
wxWindow* name(wxWindow* control, const std::string& accessible_name, const std::string& help_text = "");
template <class Control>
Control* name(Control* control, const std::string& accessible_name, const std::string& help_text = "") {
    name(static_cast<wxWindow*>(control), accessible_name, help_text);
    return control;
}

// A named text field with a hidden label created before it.
wxTextCtrl* named_text_control(wxWindow* parent, const std::string& accessible_name,
                               const std::string& help_text = "", const wxString& value = wxString(),
                               long style = 0, const wxString& window_name = wxString());

// Places a visible label and the control in a vertical sizer.
void add_labeled(wxWindow* parent, wxSizer* sizer, const wxString& label, wxWindow* control);

// Adds the mnemonic for a shortcut such as "Alt+B" to the control's label
// (or its field label) and exposes the shortcut to assistive technology.
void set_control_shortcut(wxWindow* control, const std::string& shortcut);

// The complete help text for Shift+F1.
std::string context_description(wxWindow* control);

// The help text stored for a control, if any (present even when empty).
// Used by the main window's button help pass.
void set_context_help_text(wxWindow* control, const std::string& text);

std::vector<long> selected_indices(wxWindow* list_control);

// OK and Cancel, named and helped, with the dialog's affirmative and escape ids.
wxStdDialogButtonSizer* dialog_buttons(wxDialog* dialog, wxWindow* parent);

}  // namespace tarnwick
