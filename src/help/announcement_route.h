#pragma once

// Which way one announcement goes. On Windows a message reaches a screen
// reader by exactly one of several paths (two would make NVDA and Narrator
// speak it twice); the user's AnnouncementMode sets the order. Knows nothing
// of windows: each path is a callable that returns whether it presented the
// message.

#include <functional>

#include "settings/announcement_mode.h"

namespace tarnwick {

// The paths, each true when it presented the message. An empty one counts as
// false. Each is called at most once per announcement.
struct AnnouncementPaths {
    // The running screen reader's own API (speech and braille).
    std::function<bool()> screen_reader;
    // A notification of the operating system, shown while the program is not
    // the foreground application (false when it is).
    std::function<bool()> background_notice;
    // A UI Automation notification event.
    std::function<bool()> notification_event;
    // The live-region event of an announcer text.
    std::function<bool()> live_region;
};

// The paths that presented one message.
struct AnnouncementRoute {
    bool screen_reader = false;
    bool background_notice = false;
    bool notification_event = false;
    bool live_region = false;

    bool presented() const { return screen_reader || background_notice || notification_event || live_region; }
    bool operator==(const AnnouncementRoute&) const = default;
};

// Tries the paths of `mode` in order and stops at the first that presents:
// automatic: screen reader, background notice, notification event, live region;
// uia_notifications: background notice, notification event, live region;
// live_region: background notice, live region;
// both: background notice, else the notification event and the live region together.
// A path that throws counts as false. Never throws.
AnnouncementRoute route_announcement(AnnouncementMode mode, const AnnouncementPaths& paths) noexcept;

}  // namespace tarnwick
