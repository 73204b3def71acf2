#pragma once

#include <chrono>
#include <functional>
#include <string>

class wxWindow;

namespace tarnwick {

// Announces a message through the running screen reader without moving the
// focus; when none takes it, raises the accessibility event on `control`,
// which must already show the message. Never interrupts speech. GUI thread only.
void notify(wxWindow* control, const std::string& message);

// As notify, for a message that is true only for a moment: when it has to
// wait for its turn and `still_current` then says false, it is dropped.
void notify(wxWindow* control, const std::string& message, std::function<bool()> still_current);

// When the screen reader has likely finished saying what notify was given so
// far, at a usual speaking rate: a window that opens before cuts it off.
std::chrono::steady_clock::time_point announcements_said_by();

}  // namespace tarnwick
