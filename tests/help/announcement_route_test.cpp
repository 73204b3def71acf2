/*
 * Checks which of four announcement paths are tried, in what order, and which one is reported as
 * having presented the message. Scripted callables log their name when called and then accept,
 * decline or throw; a table pairs each mode and set of answers with the expected log and route.
 * Comparing the log as well as the route also catches a path that was called needlessly.
 */
#include "help/announcement_route.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

enum class Answer { takes, declines, throws, missing };

// Scripted paths that record the order in which they were asked.
struct FakePaths {
    Answer screen_reader = Answer::declines;
    Answer background_notice = Answer::declines;
    Answer notification_event = Answer::declines;
    Answer live_region = Answer::declines;
    std::vector<std::string> asked;

    // A missing path is an empty function, so it never shows up in `asked`. The others capture
    // this object, which must therefore outlive the paths made from it.
    std::function<bool()> path(const char* name, Answer answer) {
        if (answer == Answer::missing) return {};
        return [this, name, answer] {
            // Logged before the throw, so a failing path still counts as asked.
            asked.push_back(name);
            if (answer == Answer::throws) throw std::runtime_error("path failed");
            return answer == Answer::takes;
        };
    }
    // Filled by position: screen reader, notice, notification, live region. The flags of an
    // expected route follow the same order, so {false, true} means the notice presented it.
    AnnouncementPaths paths() {
        return {path("screen reader", screen_reader), path("notice", background_notice),
                path("uia", notification_event), path("live", live_region)};
    }
};

// The four answers say what each path would do if asked, not that it will be. With `live_region`
// mode and answers T, D, T, T, only the notice and the live region are asked, and the route is
// {false, false, false, true}.
struct Case {
    const char* what;
    AnnouncementMode mode;
    Answer screen_reader, background_notice, notification_event, live_region;
    std::vector<std::string> asked;
    AnnouncementRoute route;
};

constexpr Answer T = Answer::takes;
constexpr Answer D = Answer::declines;
constexpr Answer X = Answer::throws;
constexpr Answer M = Answer::missing;
using Mode = AnnouncementMode;

// Trying normally stops at the first path that accepts. `both` is the exception: after a declined
// notice it tries the notification and the live region whatever the former answers, so two flags
// can be set. An accepted notice ends every mode, `both` included.
TEST(AnnouncementRoute, EachModeTakesOnePathInItsOrderAndFallsThroughQuietly) {
    const std::vector<Case> cases = {
        {"the screen reader's API takes it alone", Mode::automatic, T, T, T, T, {"screen reader"}, {true}},
        {"in the background the notice is the one path",
         Mode::automatic,
         D,
         T,
         T,
         T,
         {"screen reader", "notice"},
         {false, true}},
        {"in front a UI Automation notification",
         Mode::automatic,
         D,
         D,
         T,
         T,
         {"screen reader", "notice", "uia"},
         {false, false, true}},
        {"no UI Automation notification (Wine 8, before 1709): the live region",
         Mode::automatic,
         D,
         D,
         D,
         T,
         {"screen reader", "notice", "uia", "live"},
         {false, false, false, true}},
        {"failing and missing paths fall through",
         Mode::automatic,
         X,
         X,
         M,
         T,
         {"screen reader", "notice", "live"},
         {false, false, false, true}},
        {"nothing presents: no path claims it",
         Mode::automatic,
         D,
         D,
         D,
         D,
         {"screen reader", "notice", "uia", "live"},
         {}},
        {"chosen notifications skip the screen reader's API",
         Mode::uia_notifications,
         T,
         D,
         T,
         T,
         {"notice", "uia"},
         {false, false, true}},
        {"chosen notifications where none can be raised: the live region",
         Mode::uia_notifications,
         T,
         D,
         X,
         T,
         {"notice", "uia", "live"},
         {false, false, false, true}},
        {"chosen live region never raises a notification",
         Mode::live_region,
         T,
         D,
         T,
         T,
         {"notice", "live"},
         {false, false, false, true}},
        {"background notice before the chosen live region",
         Mode::live_region,
         D,
         T,
         T,
         T,
         {"notice"},
         {false, true}},
        {"both: the notification and the live region",
         Mode::both,
         T,
         D,
         T,
         T,
         {"notice", "uia", "live"},
         {false, false, true, true}},
        {"both with no notification: the live region still",
         Mode::both,
         D,
         D,
         D,
         T,
         {"notice", "uia", "live"},
         {false, false, false, true}},
        {"both in the background: the notice alone", Mode::both, D, T, T, T, {"notice"}, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row, so `asked` starts empty and one row's calls can't leak into the
        // next.
        FakePaths fake{c.screen_reader, c.background_notice, c.notification_event, c.live_region, {}};
        const AnnouncementRoute route = route_announcement(c.mode, fake.paths());
        EXPECT_EQ(fake.asked, c.asked);
        EXPECT_EQ(route, c.route);
        // Checked apart from equality because callers can ask it directly; for the row where every
        // path declines, the expected route is all false.
        EXPECT_EQ(route.presented(), c.route.presented());
    }
}

// Every path is an empty function here, so calling one without checking it first would throw
// std::bad_function_call.
TEST(AnnouncementRoute, NoPathsAtAllPresentNothing) {
    for (AnnouncementMode mode : announcement_modes()) {
        EXPECT_FALSE(route_announcement(mode, AnnouncementPaths{}).presented());
    }
}

}  // namespace
}  // namespace tarnwick
