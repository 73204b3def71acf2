// The limit of a batch's productions at the service, from the times it measured.
#include "runs/waiting_limit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

TEST(WaitingLimitTest, GrowsWithProcessingMeasuredInUploadsUpToTheCeiling) {
    struct Case {
        std::string name;
        std::vector<Ms> uploads;
        std::vector<Ms> processing;
        // How long the oldest production still at the service has waited.
        Ms oldest;
        std::size_t expected;
    };
    const std::vector<Case> cases = {
        {"nothing measured", {}, {}, 0ms, FIRST_WAITING_LIMIT},
        {"one upload, nothing waits", {1000ms}, {}, 0ms, FIRST_WAITING_LIMIT},
        {"first production just started", {1000ms}, {}, 400ms, FIRST_WAITING_LIMIT},
        // Nothing is done yet, but the oldest has waited five uploads long.
        {"slow first production", {1000ms}, {}, 5000ms, 7},
        {"processing shorter than an upload", {1000ms, 1000ms}, {500ms}, 0ms, FIRST_WAITING_LIMIT},
        {"processing as long as an upload", {1000ms}, {1000ms}, 0ms, 3},
        {"processing four uploads long", {500ms, 500ms}, {2000ms}, 0ms, 6},
        {"processing eight uploads long", {500ms}, {4000ms, 4000ms}, 1000ms, 10},
        {"processing far longer than the ceiling allows", {100ms}, {60000ms}, 0ms, MAX_WAITING_PRODUCTIONS},
        {"an oldest production waiting for ever", {100ms}, {}, 3600000ms, MAX_WAITING_PRODUCTIONS},
        {"uploads measured as no time", {0ms}, {10ms}, 0ms, MAX_WAITING_PRODUCTIONS},
        {"the mean of the uploads", {200ms, 600ms}, {1600ms}, 0ms, 6},
        // The oldest still waiting outlasts the mean of those done.
        {"a slow one among fast ones", {1000ms}, {500ms, 500ms}, 3500ms, 5},
        // Processing became fast: the last four measurements count.
        {"fast after slow", {1000ms}, {9000ms, 9000ms, 200ms, 200ms, 200ms, 200ms}, 0ms, FIRST_WAITING_LIMIT},
        {"slow after fast", {1000ms}, {200ms, 200ms, 200ms, 200ms, 5000ms}, 0ms, 3},
        // Uploads became slower: fewer are needed.
        {"uploads slowed down",
         {100ms, 100ms, 100ms, 100ms, 1000ms, 1000ms, 1000ms, 1000ms},
         {3000ms},
         0ms,
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaitingLimit limit;
        for (const Ms time : c.uploads) limit.upload_took(time);
        for (const Ms time : c.processing) limit.processing_took(time);
        EXPECT_EQ(limit.limit(c.oldest), c.expected);
    }
}

TEST(WaitingLimitTest, NeverLeavesItsBoundsWhateverItLearns) {
    WaitingLimit limit;
    for (int step = 0; step < 200; ++step) {
        limit.upload_took(Ms((step * 37) % 900));
        limit.processing_took(Ms((step * 7919) % 40000));
        const std::size_t now = limit.limit(Ms((step * 104729) % 100000));
        EXPECT_GE(now, FIRST_WAITING_LIMIT);
        EXPECT_LE(now, MAX_WAITING_PRODUCTIONS);
    }
}

}  // namespace
}  // namespace tarnwick
