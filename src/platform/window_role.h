#pragma once

// How assistive technology should present a top-level window. The toolkit
// reports every dialog of ours as a plain frame on GTK, so a screen reader
// neither announces it as a dialog nor reads its text. GUI thread only.

#include <string>

class wxWindow;

namespace tarnwick::platform {

enum class WindowRole {
    dialog,  // a window that asks for settings; its unlabelled texts are read on opening
    alert,   // a message or a question; its text is read on opening
};

// Sets the role of `window`'s accessible. Returns false, with the failure
// logged, when the platform gives the window no accessible; never throws.
bool set_window_role(wxWindow* window, WindowRole role) noexcept;

// Sets the accessible description of `window`. A screen reader reads a
// dialog's or an alert's description when it opens and finds no text of its
// own to read. Returns false, with the failure logged, as set_window_role.
bool set_window_description(wxWindow* window, const std::string& text) noexcept;

// Makes a static text stand alone: it labels no other control, so a screen
// reader reads it as text of the window instead of as a control's name.
void detach_label(wxWindow* static_text) noexcept;

}  // namespace tarnwick::platform
