// Windows lets SetFocus put the keyboard focus on any window, a static text
// included, and screen readers then read it; it stays out of the Tab order
// because it has no WS_TABSTOP. Nothing needs changing.

#include "platform/focusable_text.h"

namespace tarnwick::platform {

void make_text_focusable(wxWindow*) noexcept {}

}  // namespace tarnwick::platform
