#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/announcement_kind.h"

class wxWindow;

namespace tarnwick {

using platform::AnnouncementKind;

// Announces a message without moving the focus, by one path only
// (help/announcement_route.h): the running screen reader's API; while the
// program is in the background and the message is not progress, a
// notification of the system; a UI Automation notification; or the
// live-region event (on Linux on `control`, which must already show the
// message). On Windows the user's choice "Screen reader announcements" sets
// the order. Never interrupts speech, never throws. GUI thread only.
void notify(wxWindow* control, const std::string& message, AnnouncementKind kind = AnnouncementKind::outcome);

// As notify, for a message that is true only for a moment: when it has to
// wait for its turn and `still_current` then says false, it is dropped.
void notify(wxWindow* control, const std::string& message, std::function<bool()> still_current,
            AnnouncementKind kind = AnnouncementKind::outcome);

// When the screen reader has likely finished saying what notify was given so
// far, at a usual speaking rate: a window that opens before cuts it off.
std::chrono::steady_clock::time_point announcements_said_by();

}  // namespace tarnwick
