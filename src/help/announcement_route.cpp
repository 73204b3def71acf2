/*
 * Turns an announcement mode and a set of callables into a record of which ones presented the
 * message. Each callable runs through attempt, which reduces an empty, failing or throwing path to
 * false, so route_announcement only has to deal with booleans. Order matters because a path that
 * is called may already have spoken, so an early return is what prevents a second announcement.
 */
#include "help/announcement_route.h"

namespace tarnwick {

namespace {

bool attempt(const std::function<bool()>& path) noexcept {
    try {
        // Testing the function first keeps an empty one from being called, which would throw
        // std::bad_function_call.
        return path && path();
    } catch (...) {
        return false;  // a failing path falls through to the next, never to the user
    }
}

}  // namespace

AnnouncementRoute route_announcement(AnnouncementMode mode, const AnnouncementPaths& paths) noexcept {
    AnnouncementRoute route;
    // The single = is an assignment: the result is stored and tested in one step. In other modes
    // && stops before the call, so the screen reader path is not run and its flag stays false.
    if (mode == AnnouncementMode::automatic && (route.screen_reader = attempt(paths.screen_reader)))
        return route;
    // Tried before the switch because it comes ahead of the event paths in every mode.
    if ((route.background_notice = attempt(paths.background_notice))) return route;
    switch (mode) {
        case AnnouncementMode::automatic:
        case AnnouncementMode::uia_notifications:
            // In automatic mode this point is reached only after the screen reader and the
            // background notice both gave false. If the notification event then throws, its flag
            // is false and the live region is tried.
            if ((route.notification_event = attempt(paths.notification_event))) return route;
            route.live_region = attempt(paths.live_region);
            break;
        case AnnouncementMode::live_region:
            route.live_region = attempt(paths.live_region);
            break;
        case AnnouncementMode::both:
            // There is no return between these two calls, so the live region runs even when the
            // notification event succeeded.
            route.notification_event = attempt(paths.notification_event);
            route.live_region = attempt(paths.live_region);
            break;
    }
    return route;
}

}  // namespace tarnwick
