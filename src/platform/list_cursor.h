#pragma once

// Tells a list's owner when the keyboard focus lands on one of its rows. The
// toolkit reports selection changes only, and in a multiple-selection list
// Control with the Arrow keys moves the focused row without changing the
// selection. GUI thread only.

#include <functional>

class wxDataViewCtrl;

namespace tarnwick::platform {

// Calls `moved` whenever the focused row of `list` changes and whenever the
// list itself receives the keyboard focus. The handler lives as long as the
// list. Returns false, with the failure logged, when the platform offers no
// way to watch the list; never throws.
bool watch_focused_row(wxDataViewCtrl* list, std::function<void()> moved) noexcept;

}  // namespace tarnwick::platform
