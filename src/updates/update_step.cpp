/*
 * Runs an operation on a worker thread and passes its progress, its result or its error to the GUI
 * thread. Messages have a lock of their own, so reporting progress does not wait while a result is
 * being discarded. The outcome is stored before the end mark is queued, so a reader who has seen
 * the mark finds it in place.
 */
#include "updates/update_step.h"

#include "updates/download.h"

namespace tarnwick {

UpdateStep::UpdateStep(Operation operation, Discard discard)
    : operation_(std::move(operation)), discard_(std::move(discard)) {}

void UpdateStep::discard_download(std::any& result) {
    // The pointer form of any_cast gives null for another type, so the result of a check passes
    // through untouched.
    if (const auto* download = std::any_cast<Download>(&result)) download->discard();
}

void UpdateStep::put(std::optional<std::string> entry) {
    std::lock_guard guard(messages_lock_);
    messages_.push_back(std::move(entry));
}

void UpdateStep::run() {
    try {
        // The state lock is not held here; otherwise stop() would block until the operation ended
        // and could not cancel it.
        std::any value = operation_(cancelled_, [this](const std::string& message) { put(message); });
        std::lock_guard guard(lock_);
        if (cancelled_.is_set()) {
            // The dialog has already ended with Cancel and will never hand this over.
            discard_(value);
            return;
        }
        result_ = std::move(value);
    } catch (...) {
        std::lock_guard guard(lock_);
        // A cancellation thrown by the operation is kept here like a failure, and the end mark
        // follows it.
        error_ = std::current_exception();
    }
    put(std::nullopt);
}

void UpdateStep::stop() {
    std::lock_guard guard(lock_);
    cancelled_.set();
    if (result_) {
        discard_(*result_);
        result_.reset();
    }
}

std::deque<std::optional<std::string>> UpdateStep::take_messages() {
    std::lock_guard guard(messages_lock_);
    std::deque<std::optional<std::string>> taken;
    taken.swap(messages_);
    return taken;
}

std::optional<std::any> UpdateStep::result() const {
    std::lock_guard guard(lock_);
    return result_;
}

std::exception_ptr UpdateStep::error() const {
    std::lock_guard guard(lock_);
    return error_;
}

}  // namespace tarnwick
