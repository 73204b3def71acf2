#pragma once

// Where announcements are handed to the running screen reader without moving
// the focus. On GTK: a hidden, non-focusable panel whose accessible role is
// NOTIFICATION (ALERT to interrupt) holding one label; showing it briefly
// makes the screen reader speak and braille the label with the user's own
// settings. GUI thread only.

#include <string>

class wxWindow;

namespace tarnwick::platform {

// Creates the area as a child of `parent` (which owns it), hidden. The main
// window places it in its layout; it appears there while a message shows.
// Any other top-level window (a modal dialog) gets its own area on first use,
// placed along its bottom edge, so delivery also works while a dialog is active.
wxWindow* create_announcement_area(wxWindow* parent);

// Shows `text` for about 1.5 seconds in the area of the active top-level
// window, once the focus and the active window have stayed put for a moment
// (about 0.2 seconds), so that a message sent together with a focus move or a
// closing dialog is presented after the new focus, not cut off by it.
// Messages keep their order. False, with nothing shown, when there is no
// shown top-level window, the text is empty, or the caller is not the GUI
// thread. Never throws.
bool present_announcement(const std::string& text, bool interrupt) noexcept;

}  // namespace tarnwick::platform
