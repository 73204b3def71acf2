// The Alt-letter shortcut of a control: a mnemonic in its visible label and
// the shortcut exposed to assistive technology.
#include <wx/button.h>
#include <wx/control.h>
#include <wx/log.h>
#include <wx/stattext.h>

#include "platform/accessible_annotation.h"
#include "ui/control_annotations.h"
#include "ui/naming.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

// Marks the first occurrence of `key` in `text` (any case, anywhere) as the
// mnemonic, or appends " (&key)" when the text lacks it. Ampersands already in
// the text are kept as literal characters.
wxString mark_mnemonic(const wxString& text, const wxString& key) {
    // An empty key goes to the append branch, because find() would match it at 0. Both sides are
    // lowered, so "b" finds the "B" of "Browse".
    const size_t at = key.empty() ? wxString::npos : text.Lower().find(key.Lower());
    if (at == wxString::npos) return wxControl::EscapeMnemonics(text) + " (&" + key + ")";
    // The halves are escaped apart, so the inserted ampersand is not doubled: "Save & Browse" with
    // "B" matches at 7 and gives "Save && &Browse".
    return wxControl::EscapeMnemonics(text.substr(0, at)) + "&" + wxControl::EscapeMnemonics(text.substr(at));
}

void clear_shortcut_on_destroy(wxWindowDestroyEvent& event) {
    wxWindow* window = event.GetWindow();
    if (window != nullptr && window == event.GetEventObject()) {
        if (ControlAnnotations* record = find_annotations(window);
            record != nullptr && record->_accessible_shortcut_hwnd) {
            try {
                platform::clear_window_accessible_shortcut(*record->_accessible_shortcut_hwnd);
            } catch (const std::exception& error) {
                wxLogError("Could not clear a control's accessible shortcut: %s", error.what());
            }
            // Reset even when the clear threw, so a repeated destroy event does not try this
            // handle again.
            record->_accessible_shortcut_hwnd.reset();
        }
    }
    // Skipping lets the control's other destroy handlers run, such as the one reliable_name binds.
    event.Skip();
}

}  // namespace

void set_control_shortcut(wxWindow* control, const std::string& shortcut) {
    ControlAnnotations& record = annotations(control);
    record._main_shortcut = shortcut;

    // A button carries its own caption; any other control needs a field label, and without one
    // only the platform annotation is made.
    wxControl* label = dynamic_cast<wxButton*>(control)
                           ? static_cast<wxControl*>(dynamic_cast<wxButton*>(control))
                           : static_cast<wxControl*>(record._field_label.get());
    if (label != nullptr) {
        // Kept from the first call so that later ones mark the plain text afresh: "Browse" becomes
        // "&Browse" for "Alt+B", then "B&rowse" for "Alt+R".
        if (!record._shortcut_label_text) record._shortcut_label_text = label->GetLabelText().utf8_string();
        std::string key = shortcut;
        if (key.rfind("Alt+", 0) == 0) key.erase(0, 4);
        label->SetLabel(mark_mnemonic(wx(*record._shortcut_label_text), wx(key)));
    }

    const platform::NativeHandle handle = platform::accessible_handle(control);
    const platform::NativeHandle label_handle =
        label != nullptr && label != control ? label->GetHandle() : nullptr;
    try {
        platform::set_window_accessible_shortcut(handle, shortcut, label_handle);
    } catch (const std::exception& error) {
        wxLogError("Could not set a control's accessible shortcut: %s", error.what());
        // Nothing is recorded or bound after a failure, so a later call can still do both; the
        // label keeps its new mnemonic.
        return;
    }
    if (!record._accessible_shortcut_hwnd) {
        record._accessible_shortcut_hwnd = handle;
        control->Bind(wxEVT_DESTROY, &clear_shortcut_on_destroy);
    }
}

void relabel_button(wxButton* button, const std::string& label) {
    // Compares the name, as the label may hold a mnemonic.
    if (button->GetName().utf8_string() == label) return;
    reliable_name(button, label);
    ControlAnnotations& record = annotations(button);
    if (!record._main_shortcut) {
        button->SetLabel(wx(label));
        return;
    }
    // Replaced first, since set_control_shortcut keeps a stored text and would bring back the old
    // caption.
    record._shortcut_label_text = label;
    const std::string shortcut = *record._main_shortcut;
    set_control_shortcut(button, shortcut);
}

}  // namespace tarnwick
