/*
 * Merges progress messages from several threads into spaced announcements. say() queues text under
 * the mutex, and the thread running pass_on() takes the whole queue at once, joins the texts and
 * speaks them. finish() waits for that thread to end, and from then on say() speaks directly on
 * the calling thread.
 */
#include "runs/paced_announcer.h"

namespace tarnwick {

PacedAnnouncer::PacedAnnouncer(ProgressCallback speak, std::chrono::milliseconds gap)
    : speak_(std::move(speak)), gap_(gap) {
    if (gap_.count() > 0) {
        thread_ = std::thread([this] { pass_on(); });
    } else {
        // No thread will empty the queue, so say() must speak directly from the start.
        finished_ = true;
    }
}

PacedAnnouncer::~PacedAnnouncer() {
    finish();
}

void PacedAnnouncer::say(const std::string& message) {
    {
        std::lock_guard lock(mutex_);
        if (!finished_) {
            waiting_.push_back(message);
            changed_.notify_all();
            return;
        }
    }
    speak_(message);
}

ProgressCallback PacedAnnouncer::callback() {
    return [this](const std::string& message) { say(message); };
}

void PacedAnnouncer::finish() {
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    finished_ = true;
}

void PacedAnnouncer::pass_on() {
    std::optional<std::chrono::steady_clock::time_point> last;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !waiting_.empty() || finishing_; });
        // An empty queue here means finishing_ is set; messages still queued are spoken before the
        // thread ends.
        if (waiting_.empty()) return;
        // Messages that arrive meanwhile join the ones waiting.
        if (last) {
            // With a gap of 1000 ms and the last message spoken by 5.0 s, the next waits until 6.0
            // s; a wake-up by new messages only resumes the wait.
            const auto due = *last + gap_;
            while (std::chrono::steady_clock::now() < due) changed_.wait_until(lock, due);
        }
        std::string text;
        for (const auto& message : waiting_) text += (text.empty() ? "" : " ") + message;
        waiting_.clear();
        // Speaking without the lock lets other threads queue messages meanwhile.
        lock.unlock();
        speak_(text);
        lock.lock();
        last = std::chrono::steady_clock::now();
    }
}

}  // namespace tarnwick
