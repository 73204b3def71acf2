/*
 * Runs pieces of work through an UpdateStep and checks what they leave for a reader: progress
 * messages, a std::nullopt end mark, and either a result or an error. The first three tests call
 * run() on their own thread, so they can read the step straight afterwards. The last one puts
 * run() and stop() on two threads and reads only after joining both.
 */
#include "updates/update_step.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "base/update_error.h"
#include "support/temp_dir.h"
#include "updates/download.h"

namespace tarnwick {
namespace {

TEST(UpdateStep, QueuesMessagesThenTheResultAndTheEndMark) {
    UpdateStep step([](const CancelFlag&, const UpdateProgress& progress) {
        progress("One.");
        progress("Two.");
        return std::any(42);
    });
    step.run();
    const auto entries = step.take_messages();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], "One.");
    EXPECT_EQ(entries[1], "Two.");
    EXPECT_EQ(entries[2], std::nullopt);
    ASSERT_TRUE(step.result());
    EXPECT_EQ(std::any_cast<int>(*step.result()), 42);
    EXPECT_FALSE(step.error());
    // Taking empties the queue, end mark included.
    EXPECT_TRUE(step.take_messages().empty());
}

TEST(UpdateStep, KeepsTheFailure) {
    UpdateStep step(
        [](const CancelFlag&, const UpdateProgress&) -> std::any { throw UpdateError("Broken."); });
    step.run();
    // The work sent no progress, so the single entry is the end mark, which is queued after a
    // failure too.
    ASSERT_EQ(step.take_messages().size(), 1u);
    ASSERT_TRUE(step.error());
    EXPECT_THROW(std::rethrow_exception(step.error()), UpdateError);
    EXPECT_FALSE(step.result());
}

TEST(UpdateStep, StopDiscardsAKeptDownloadFromDisk) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir / "download-x");
    const Download download{Release{"2.7.0", "", "", std::string(64, '0'), 2}, dir / "download-x" / "a.exe"};
    std::ofstream(download.path) << "MZ";
    UpdateStep step([&](const CancelFlag&, const UpdateProgress&) { return std::any(download); });
    step.run();
    // The result is already stored, so stop() has to discard it; with no discard function given to
    // the step, that removes the file and its folder.
    step.stop();
    EXPECT_TRUE(step.cancelled().is_set());
    EXPECT_FALSE(step.result());
    EXPECT_FALSE(std::filesystem::exists(download.path));
    EXPECT_FALSE(std::filesystem::exists(dir / "download-x"));
}

// The user cancels just as the worker finishes, on two real threads, many
// times over: whichever side comes second discards, so every finished result
// is discarded exactly once and none survives a cancel.
TEST(UpdateStep, FinishingAndCancellingRaceDiscardsExactlyOnce) {
    for (int round = 0; round < 2000; ++round) {
        std::atomic<int> discarded{0};
        std::atomic<bool> go{false};
        // The worker spins until the user thread sets `go`, which brings its finish close to
        // stop(). Both threads are joined within the round, so the locals captured by reference
        // outlive them.
        auto step = std::make_shared<UpdateStep>(
            [&](const CancelFlag&, const UpdateProgress&) {
                while (!go) std::this_thread::yield();
                return std::any(round);
            },
            [&](std::any& result) {
                EXPECT_EQ(std::any_cast<int>(result), round);
                ++discarded;
            });
        std::thread worker([step] { step->run(); });
        std::thread user([&] {
            go = true;
            // Rounds 0, 3, 6 and so on call stop() at once; the others let the worker go first if
            // it can.
            if (round % 3 != 0) std::this_thread::yield();
            step->stop();
        });
        worker.join();
        user.join();
        ASSERT_EQ(discarded.load(), 1) << "round " << round;
        EXPECT_FALSE(step->result());
        // An end mark exists only when the worker finished before the cancel.
        const auto entries = step->take_messages();
        EXPECT_LE(entries.size(), 1u);
    }
}

}  // namespace
}  // namespace tarnwick
