#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tarnwick {

// A one-way flag the GUI thread sets and a worker tests or waits on.
// Thread-safe; never reset once set.
class CancelFlag {
public:
    void set() {
        {
            std::lock_guard lock(mutex_);
            set_ = true;
        }
        changed_.notify_all();
    }

    bool is_set() const {
        std::lock_guard lock(mutex_);
        return set_;
    }

    // Waits until the flag is set or the time runs out; returns whether it is set.
    bool wait_for(std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return set_; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool set_ = false;
};

}  // namespace tarnwick
