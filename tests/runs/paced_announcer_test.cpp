// Messages from several threads, paced for a screen reader.
#include "runs/paced_announcer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What reached the user, when and on which thread.
class Heard {
public:
    // The three lists grow under one lock, so the same index in each describes the same message.
    // The lambda keeps a pointer to this object, so a Heard has to outlive the announcer that
    // calls it; the tests declare it first for that reason.
    ProgressCallback callback() {
        return [this](const std::string& message) {
            std::lock_guard lock(mutex_);
            texts_.push_back(message);
            times_.push_back(Clock::now());
            threads_.push_back(std::this_thread::get_id());
        };
    }
    std::vector<std::string> texts() const {
        std::lock_guard lock(mutex_);
        return texts_;
    }
    std::vector<Clock::time_point> times() const {
        std::lock_guard lock(mutex_);
        return times_;
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    // Waits (a bounded while) until `count` messages arrived.
    bool wait_for(std::size_t count) const {
        // Gives up after 1000 sleeps of 5 ms, about 5 seconds. The lock is taken afresh on each
        // pass, so a delivering thread can add its message in between.
        for (int i = 0; i < 1000 && texts().size() < count; ++i) std::this_thread::sleep_for(5ms);
        return texts().size() >= count;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
    std::vector<Clock::time_point> times_;
    std::vector<std::thread::id> threads_;
};

TEST(PacedAnnouncerTest, WithoutAGapEachMessageGoesOnAtOnceOnItsOwnThread) {
    Heard heard;
    PacedAnnouncer announcer(heard.callback(), 0ms);
    announcer.say("One.");
    announcer.callback()("Two.");
    EXPECT_THAT(heard.texts(), ElementsAre("One.", "Two."));
    EXPECT_THAT(heard.threads(), ElementsAre(std::this_thread::get_id(), std::this_thread::get_id()));
}

TEST(PacedAnnouncerTest, MessagesThatComeTooSoonWaitAndGoOnTogetherKeepingTheGap) {
    constexpr auto GAP = 200ms;
    Heard heard;
    PacedAnnouncer announcer(heard.callback(), GAP);
    announcer.say("alpha.wav is processing at Auphonic.");
    // The first message must be out before the next ones are said; otherwise they could be joined
    // to it.
    ASSERT_TRUE(heard.wait_for(1));
    // Both arrive within the gap after the first was passed on, from two threads.
    std::thread other([&] { announcer.say("Batch file 2 of 3: beta.wav."); });
    // Joining here fixes the order of the two waiting messages, which the combined text below
    // depends on.
    other.join();
    announcer.say("alpha.wav finished; 1 output saved.");
    ASSERT_TRUE(heard.wait_for(2));
    announcer.say("Uploading beta.wav.");
    announcer.finish();

    EXPECT_THAT(heard.texts(), ElementsAre("alpha.wav is processing at Auphonic.",
                                           "Batch file 2 of 3: beta.wav. alpha.wav finished; 1 output saved.",
                                           "Uploading beta.wav."));
    const auto times = heard.times();
    // The third message went out through finish(), so this also shows that finishing does not cut
    // the gap short.
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], GAP);
    EXPECT_NE(heard.threads().front(), std::this_thread::get_id());
}

TEST(PacedAnnouncerTest, FinishPassesOnWhatWaitsAndLaterMessagesGoOnAtOnce) {
    Heard heard;
    PacedAnnouncer announcer(heard.callback(), 300ms);
    announcer.say("First.");
    ASSERT_TRUE(heard.wait_for(1));
    announcer.say("Second.");
    announcer.say("Third.");
    announcer.finish();
    EXPECT_THAT(heard.texts(), ElementsAre("First.", "Second. Third."));

    announcer.say("Fourth.");
    // No wait_for is needed: after finish() the message is delivered inside say(), on the calling
    // thread, as the last check confirms.
    EXPECT_THAT(heard.texts(), ElementsAre("First.", "Second. Third.", "Fourth."));
    EXPECT_EQ(heard.threads().back(), std::this_thread::get_id());
}

}  // namespace
}  // namespace tarnwick
