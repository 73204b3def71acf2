// The help text shown for the focused control on request.
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "base/text_trim.h"
#include "ui/control_annotations.h"
#include "ui/naming.h"

namespace tarnwick {

namespace {

constexpr const char* EDITABLE_FIELD_NOTE =
    "When you move into this field with the keyboard, its text is selected. Type to replace it, or press "
    "Home, End or an Arrow key to keep the text and edit part of it.";

// False for a null control too, since the cast then gives null.
bool is_editable_text(wxWindow* control) {
    auto* text = dynamic_cast<wxTextCtrl*>(control);
    return text != nullptr && text->IsEditable();
}

// Picks a sentence by the control's wx class. The casts also match derived classes, so a
// wxCheckListBox gets the list sentence. A control that matches none gets the general sentence at
// the end, so the result is never empty.
std::string fallback_for(wxWindow* control) {
    if (dynamic_cast<wxChoice*>(control)) return "Use Up and Down Arrow to review the available choices.";
    if (dynamic_cast<wxListBox*>(control) || dynamic_cast<wxListCtrl*>(control) ||
        dynamic_cast<wxDataViewCtrl*>(control)) {
        return "Use the Arrow keys to review items. Use the documented selection shortcut when multiple "
               "selection is available.";
    }
    if (dynamic_cast<wxCheckBox*>(control)) return "Press Space to switch between checked and not checked.";
    if (auto* text = dynamic_cast<wxTextCtrl*>(control)) {
        return text->IsEditable() ? "Type or edit text here." : "Review this text.";
    }
    if (dynamic_cast<wxButton*>(control)) return "Press Enter or Space to activate this action.";
    if (dynamic_cast<wxBookCtrlBase*>(control)) {
        // Fixed text, not read from the control: a change to the pages needs a change here.
        return "Use Control+Tab to move between pages, or Control plus 1 through 4 to choose Singletrack, "
               "Batch, Multitrack, or History directly.";
    }
#ifdef _WIN32
    return "Use standard Windows keyboard commands for this control.";
#else
    // The user's desktop is not Windows; naming it would mislead.
    return "Use standard keyboard commands for this control.";
#endif
}

}  // namespace

// Joins up to three parts: the help itself, the editing note and the shortcut sentence, with a
// blank line before each addition. `control` must not be null, because its own help text is read
// when no record supplies any.
std::string context_description(wxWindow* control) {
    const ControlAnnotations* record = find_annotations(control);
    std::string text;
    if (record != nullptr && record->_context_help_provider) {
        // A provider's text is used as it comes, neither trimmed nor replaced by the fallback when
        // empty.
        text = record->_context_help_provider();
    } else {
        // A help text set in the record hides the control's own even when it is blank; the
        // fallback then applies.
        text =
            trimmed(record != nullptr && record->_context_help_text ? *record->_context_help_text
                                                                    : control->GetHelpText().utf8_string());
        if (text.empty()) text = fallback_for(control);
    }
    if (is_editable_text(control)) text += std::string("\n\n") + EDITABLE_FIELD_NOTE;
    if (record != nullptr && record->_main_shortcut) {
        // For a button with the shortcut "Alt+R" the sentence reads "Shortcut: Alt+R activates
        // this button from the main window."
        const char* action =
            dynamic_cast<wxButton*>(control) ? "activates this button" : "moves to this control";
        text += "\n\nShortcut: " + *record->_main_shortcut + " " + action + " from the main window.";
    }
    return text;
}

}  // namespace tarnwick
