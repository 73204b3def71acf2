#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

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

// Thrown by a blocking operation (an upload or a download) that a set
// CancelFlag ended before it was complete. Nothing it was writing is left
// behind. Its message is the sentence shown for any cancelled operation.
class OperationCancelled : public std::runtime_error {
public:
    OperationCancelled() : std::runtime_error("Operation cancelled safely.") {}
};

}  // namespace tarnwick
