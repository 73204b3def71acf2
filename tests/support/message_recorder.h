#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwick::testing {

// Collects progress messages from any thread, in the order they arrive.
class MessageRecorder {
public:
    std::function<void(const std::string&)> callback() {
        return [this](const std::string& message) {
            std::lock_guard lock(mutex_);
            list_.push_back(message);
        };
    }
    std::vector<std::string> snapshot() {
        std::lock_guard lock(mutex_);
        return list_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> list_;
};

}  // namespace tarnwick::testing
