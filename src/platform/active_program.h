#pragma once

// Whether the user works in another program: a window of ours that opens then
// would take their focus (a window manager hands a new window the focus).
// GUI thread only.

namespace tarnwick::platform {

// True when the desktop names the active window and it belongs to another
// program. False when one of ours is active, and where the desktop does not
// say (no window manager, a display that keeps it to itself): nothing is
// held back then.
bool another_program_active() noexcept;

}  // namespace tarnwick::platform
