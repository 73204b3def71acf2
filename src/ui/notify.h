#pragma once

#include <string>

class wxWindow;

namespace tarnwick {

// Announces a message through the running screen reader without moving the
// focus; when none takes it, raises the accessibility event on `control`,
// which must already show the message. Never interrupts speech. GUI thread only.
void notify(wxWindow* control, const std::string& message);

}  // namespace tarnwick
