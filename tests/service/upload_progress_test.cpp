/*
 * Checks what a user hears during an upload: one opening sentence, then percentages at a fixed
 * period, then a sentence that the service is being waited for. UploadProgress hands out the
 * multipart body, and reading that body is what moves the percentage. The tests read it in place
 * of a network client, once through UploadScope and once through enter and leave. The timed tests
 * keep wide margins, since the messages depend on the clock.
 */
#include "service/upload_progress.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "support/message_recorder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

using Messages = testing::MessageRecorder;

TEST(UploadProgressTest, MessageForBodyState) {
    struct Case {
        std::uint64_t taken, total;
        std::string expected;
    };
    // Percentages are cut down and not rounded: 999 of 1000 is 99.9 and gives 99. That keeps 100
    // from being said while bytes remain, even one byte of 2^40, a total that also needs 64-bit
    // counts. A body taken in full gets the finishing sentence instead.
    const std::vector<Case> cases = {
        {0, 1000, "Uploading x.wav: 0 percent."},
        {999, 1000, "Uploading x.wav: 99 percent."},
        {1, 3, "Uploading x.wav: 33 percent."},
        {(1ull << 40) - 1, 1ull << 40, "Uploading x.wav: 99 percent."},
        {1000, 1000, "Finishing the upload. Waiting for Auphonic to respond."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UploadProgress::progress_message("Uploading x.wav", c.taken, c.total), c.expected);
    }
}

TEST(UploadProgressTest, QuickUploadOnlyOpens) {
    TempDir dir;
    std::ofstream(dir / "take one.wav") << "audio";
    // Declared before the progress object and so destroyed after it, because the progress object
    // calls back into it.
    Messages messages;
    {
        // A period of 10 seconds is far longer than the upload, so no periodic message falls due
        // and only the opening is heard.
        UploadProgress progress({{"input_file", "take one.wav", dir / "take one.wav"}},
                                "Uploading take one.wav", messages.callback(), 10s);
        const auto started = std::chrono::steady_clock::now();
        {
            UploadScope scope(progress);
            char buffer[64];
            while (scope.body().read(buffer, sizeof buffer) > 0) {
            }
        }
        // Leaving wakes the announcer at once instead of waiting for its period.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    }
    EXPECT_EQ(messages.snapshot(), (std::vector<std::string>{"Uploading take one.wav."}));
}

TEST(UploadProgressTest, AnnouncesRisingPercentagesThenFinishing) {
    TempDir dir;
    std::ofstream(dir / "a.wav") << std::string(5000, 'a');
    std::ofstream(dir / "b.wav") << std::string(5000, 'b');
    // The recorder has to outlive the progress object that reports to it, so it comes first.
    Messages messages;
    UploadProgress progress({{"a", "a.wav", dir / "a.wav"}, {"b", "b.wav", dir / "b.wav"}},
                            "Uploading 2 tracks", messages.callback(), 40ms);
    // The files alone hold 10000 bytes, so reading takes at least ten calls with 30 ms after each.
    // That is 300 ms or more, room for several periods of 40 ms.
    MultipartBody& body = progress.enter();
    char buffer[1000];
    while (body.read(buffer, sizeof buffer) > 0) std::this_thread::sleep_for(30ms);
    // More than three periods pass with the body used up, so the finishing sentence is said before
    // leave().
    std::this_thread::sleep_for(150ms);
    progress.leave();
    const auto list = messages.snapshot();
    const std::size_t after_leave = list.size();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(messages.snapshot().size(), after_leave) << "no message after leaving";

    // The least the run can show: the opening, two percentages and the finishing sentence.
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list.front(), "Uploading 2 tracks.");
    EXPECT_EQ(list.back(), "Finishing the upload. Waiting for Auphonic to respond.");
    // Starts below zero so that a first report of 0 percent passes. Equal neighbours are allowed
    // as well, since the body may not have moved between two periods.
    int previous = -1;
    int percentages = 0;
    for (std::size_t i = 1; i < list.size(); ++i) {
        int percent = 0;
        if (std::sscanf(list[i].c_str(), "Uploading 2 tracks: %d percent.", &percent) == 1) {
            EXPECT_GE(percent, previous);
            EXPECT_LE(percent, 99);
            previous = percent;
            ++percentages;
        } else {
            EXPECT_EQ(list[i], "Finishing the upload. Waiting for Auphonic to respond.");
        }
    }
    EXPECT_GE(percentages, 2);
}

}  // namespace
}  // namespace tarnwick
