#pragma once

// The accessibility record each named control carries: created on first use,
// dropped when the control's window is destroyed. GUI thread only.

#include <wx/stattext.h>
#include <wx/weakref.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/accessible_annotation.h"

class wxWindow;

namespace tarnwick {

struct ControlAnnotations {
    // The handle whose name annotation is in place (set at the first success).
    std::optional<platform::NativeHandle> _accessible_name_hwnd;
    // The handle whose shortcut annotation is in place (set at the first success).
    std::optional<platform::NativeHandle> _accessible_shortcut_hwnd;
    // A shortcut such as "Alt+B".
    std::optional<std::string> _main_shortcut;
    // The label's text before any mnemonic was added; stored once.
    std::optional<std::string> _shortcut_label_text;
    // The static text that labels the control; owned by the control's parent.
    wxWeakRef<wxStaticText> _field_label;
    // When present (even empty) it takes the place of the toolkit help text.
    std::optional<std::string> _context_help_text;
    // Builds the help text when it is asked for; empty when not set.
    std::function<std::string()> _context_help_provider;
    bool _select_on_focus_bound = false;
};

// The record of `control`, created on first use; the reference stays valid
// until the control is destroyed. `control` must not be null.
ControlAnnotations& annotations(wxWindow* control);

// The record of `control`, or nullptr when it has none.
ControlAnnotations* find_annotations(const wxWindow* control);

}  // namespace tarnwick
