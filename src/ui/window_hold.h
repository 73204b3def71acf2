#pragma once

// A progress window opens only once its work has gone on for a moment: quick
// work shows none, and a status said just before is not cut off by a window
// opening (the screen reader stops speaking when a new window takes the
// focus). GUI thread only.

#include <functional>

namespace tarnwick {

struct WindowHold {
    bool open = false;     // the work goes on: open the window now
    bool escaped = false;  // the user pressed Escape meanwhile: cancel
    // The window is due before what was announced has been said: opened, it
    // cuts that speech off, so its latest message is to be said again.
    bool speech_cut = false;
};

// Runs the event loop until `ended` says true (the work is over; no window
// is needed) or the window is due: the work has lasted a second, what was
// announced has been said (or a few seconds have gone by), and the user is
// in the program. Meanwhile keys and clicks reach no control, as a modal
// window would keep them: any key asks for the window at once, and Escape
// also asks to cancel. `ended` is asked often; it may show and announce the
// work's messages.
WindowHold hold_window_back(const std::function<bool()>& ended);

}  // namespace tarnwick
