#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class wxDialog;
class wxWindow;

namespace tarnwick::testing {

// Runs the toolkit's event loop until `done` is true or the time runs out;
// returns the last value of `done`. GUI thread only.
bool pump_events_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

// A modal result that says the dialog was ended by the time limit.
inline constexpr int MODAL_TIMED_OUT = -100;

// Shows `dialog` modally, raised (without a window manager only a raised
// window gets the focus); once the keyboard focus is inside it, `act` plays
// the user's part, typically with real key presses. Gives the modal result,
// or MODAL_TIMED_OUT when the dialog is still open after five seconds.
int run_modal(wxDialog& dialog, const std::function<void()>& act);

// Processes pending events for a short while (layout, idle and call-after work).
void pump_events(std::chrono::milliseconds duration = std::chrono::milliseconds(100));

// `root` and every window below it, parents before their children.
std::vector<wxWindow*> all_windows(wxWindow* root);

// Every button below `root` adds its accessible name to `clicked` when
// pressed, instead of acting: for tests that ask which button a key reaches,
// not what the button does. `clicked` must outlive the buttons.
void record_button_clicks(wxWindow* root, std::vector<std::string>& clicked);

// Cancels the running work's progress window as a user does: Cancel when the
// window is open; Escape while it is still held back (a window opens only
// once its work has gone on for a moment). Gives whether a progress window,
// open or held back, was there to take it. GUI thread only.
bool cancel_progress();

}  // namespace tarnwick::testing
