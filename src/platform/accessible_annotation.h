#pragma once

// Sets and clears the accessible name and keyboard shortcut that assistive
// technology reports for a control, leaving everything else about the
// control's accessible object (role, value, states, children) to the toolkit.
// GUI thread only.

#include <stdexcept>
#include <string>

class wxMenu;
class wxWindow;

namespace tarnwick::platform {

// The native object whose accessible the screen reader reports for a control
// (on GTK the GtkWidget*, not always the control's outer widget). Not owned.
using NativeHandle = void*;

// An annotation the platform refused; the message carries the details.
class AnnotationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The handle that carries `control`'s accessible, or nullptr when it has none.
NativeHandle accessible_handle(wxWindow* control);

// Each throws AnnotationError when the platform refuses.
void set_window_accessible_name(NativeHandle handle, const std::string& name);
void clear_window_accessible_name(NativeHandle handle);

// The description assistive technology reads after the name; an empty text
// leaves none (not even the tooltip). Throws AnnotationError when refused.
void set_window_accessible_description(NativeHandle handle, const std::string& description);

// `shortcut` is the full text such as "Alt+B". `label` is the handle of the
// visible label that carries the control's mnemonic (nullptr for a control
// whose own caption carries it, such as a button); on GTK the shortcut reaches
// assistive technology through that mnemonic, so the call fails when neither
// carries a mnemonic for the key.
void set_window_accessible_shortcut(NativeHandle handle, const std::string& shortcut, NativeHandle label);
void clear_window_accessible_shortcut(NativeHandle handle);

// What assistive technology reads for the control now, from the accessible
// object the screen reader is served: its name ("" when it has none) and its
// keyboard shortcut in the form "Alt+B" ("" when none). Each throws
// AnnotationError when the handle has no accessible object.
std::string window_accessible_name(NativeHandle handle);
std::string window_accessible_shortcut(NativeHandle handle);

// Shows a button's caption as plain text without a mnemonic. The toolkit
// gives its standard OK and Cancel buttons mnemonics of their own, which
// clash with the shortcuts a dialog assigns (Alt+C for "Clear", say).
void show_caption_without_mnemonic(wxWindow* button);

// Gives a popup menu the name a screen reader announces when it opens
// ("Preset actions menu"), where the platform names menus; call before it
// pops up. Failures are logged, never thrown.
void name_popup_menu(wxMenu& menu, const std::string& name) noexcept;

}  // namespace tarnwick::platform
