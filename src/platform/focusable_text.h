#pragma once

// Lets the keyboard focus rest on a static text, so that a screen reader
// reads it while nothing else in its window can take the focus. GUI thread only.

class wxWindow;

namespace tarnwick::platform {

// Makes `text` (a wxStaticText) able to take the keyboard focus through
// SetFocus; it stays out of the Tab order the toolkit keeps. Never throws.
void make_text_focusable(wxWindow* text) noexcept;

}  // namespace tarnwick::platform
