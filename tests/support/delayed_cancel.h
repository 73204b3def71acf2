#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "base/cancel_flag.h"

namespace tarnwick::testing {

// Presses Cancel from another thread the way a user does in the middle of a
// transfer: once `ready` holds (checked every few milliseconds), it waits
// `delay` more and sets the flag, noting when. Gives up when destroyed first.
class DelayedCancel {
public:
    using Clock = std::chrono::steady_clock;

    DelayedCancel(CancelFlag& flag, std::function<bool()> ready, std::chrono::milliseconds delay)
        : thread_([this, &flag, ready = std::move(ready), delay] {
              std::unique_lock lock(mutex_);
              while (!done_ && !ready()) done_changed_.wait_for(lock, std::chrono::milliseconds(5));
              if (done_changed_.wait_for(lock, delay, [this] { return done_; })) return;
              flag.set();
              set_at_ = Clock::now();
          }) {}

    ~DelayedCancel() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_changed_.notify_all();
        thread_.join();
    }

    DelayedCancel(const DelayedCancel&) = delete;
    DelayedCancel& operator=(const DelayedCancel&) = delete;

    // When the flag was set, if it was.
    std::optional<Clock::time_point> set_at() const {
        std::lock_guard lock(mutex_);
        return set_at_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable done_changed_;
    bool done_ = false;
    std::optional<Clock::time_point> set_at_;
    std::thread thread_;  // last: starts once the members above exist
};

}  // namespace tarnwick::testing
