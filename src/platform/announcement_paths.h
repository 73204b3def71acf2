#pragma once

// The ways besides the screen reader's own API by which a message reaches a
// screen reader (see help/announcement_route.h for the order). On Windows:
// a UI Automation notification, the live-region event of an announcer text
// and a notification of the shell while the program is in the background.
// On Linux only the live-region style event exists. GUI thread only; none
// of these throws.

#include <string>

#include "platform/announcement_kind.h"

class wxWindow;

namespace tarnwick::platform {

// Whether the user can choose between the paths (the Options choice "Screen
// reader announcements"); where false, the automatic order always applies.
bool announcement_paths_offered() noexcept;

// Raises a UI Automation notification with `text` from the program's
// foreground window. False when the system has no such event (before
// Windows 10 1709, under Wine, on Linux) or raising it failed.
bool raise_notification_event(const std::string& text, AnnouncementKind kind) noexcept;

// Makes a screen reader that follows live regions read `text`. Windows: an
// announcer text inside whichever of the program's windows is in front is
// given the text and raises the event, one message at a time after the
// updates of the moment. Linux: the event on `control`, which already shows
// the text. False when there is nowhere to raise it.
bool raise_live_region(wxWindow* control, const std::string& text, AnnouncementKind kind) noexcept;

// When the program is not the foreground application, shows `text` in a
// notification of the system that screen readers read and that never takes
// the focus. False when the program is in front, or no notification could be
// shown (and always on Linux, where the announcement area is heard from the
// background).
bool show_background_notice(const std::string& text) noexcept;

}  // namespace tarnwick::platform
