#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "service/service_types.h"

// Spoken progress of work that goes on in several threads at once, paced so
// that a screen reader can finish one message before the next arrives.
namespace tarnwick {

// The least time between two messages that reach the user.
inline constexpr std::chrono::milliseconds ANNOUNCEMENT_GAP{1000};

// Passes messages on to `speak` in the order they came, never two within
// `gap`: what arrives while the last message is too recent waits, and all
// that waits is passed on together as one message, the texts joined by
// spaces. Nothing is dropped. With a zero gap each message is passed on at
// once on the thread that gave it. Any thread; with a gap, `speak` is called
// on the announcer's own thread.
class PacedAnnouncer {
public:
    explicit PacedAnnouncer(ProgressCallback speak, std::chrono::milliseconds gap = ANNOUNCEMENT_GAP);
    // Finishes.
    ~PacedAnnouncer();
    PacedAnnouncer(const PacedAnnouncer&) = delete;
    PacedAnnouncer& operator=(const PacedAnnouncer&) = delete;

    void say(const std::string& message);
    // say() as a progress callback; valid while this object lives.
    ProgressCallback callback();

    // Passes on what waits, still keeping the gap, and returns once it has;
    // later messages go on at once. Call from one thread.
    void finish();

private:
    void pass_on();

    ProgressCallback speak_;
    std::chrono::milliseconds gap_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> waiting_;
    bool finishing_ = false;
    bool finished_ = false;
    std::thread thread_;
};

}  // namespace tarnwick
