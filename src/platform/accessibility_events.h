#pragma once

// Accessibility events that make a screen reader read a control. GUI thread only.

#include <string>

class wxWindow;

namespace tarnwick::platform {

// Raises the platform's live-region style event on `control`, which already
// shows `text` (on GTK: ATK's "announcement" signal with the text). Returns
// false when the platform has no such event; never throws.
bool raise_announcement_event(wxWindow* control, const std::string& text) noexcept;

}  // namespace tarnwick::platform
