/*
 * Sends no data itself: it lends out the body and runs a second thread that speaks about its
 * progress. enter() starts that thread and leave() stops and joins it, with stopped_ under mutex_
 * as the signal between them. Each enter() needs a leave() before the next one, because assigning
 * to a running std::thread ends the program.
 */
#include "service/upload_progress.h"

#include <pthread.h>

#include <algorithm>

namespace tarnwick {

UploadProgress::UploadProgress(const std::vector<FormField>& fields, std::string description,
                               ProgressCallback report, std::chrono::milliseconds period)
    : body_(fields), description_(std::move(description)), report_(std::move(report)), period_(period) {}

UploadProgress::~UploadProgress() {
    // The thread reads body_, so it must be joined before the members are destroyed. After an
    // earlier leave() this does nothing more.
    leave();
}

MultipartBody& UploadProgress::enter(bool announce) {
    if (report_ && announce) report_(description_ + ".");
    {
        std::lock_guard lock(mutex_);
        // Cleared for a repeated attempt, as the previous leave() left it set and the new thread
        // would end at once.
        stopped_ = false;
    }
    announcer_ = std::thread([this] { announce_loop(); });
    return body_;
}

void UploadProgress::leave() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    stop_signal_.notify_all();
    if (announcer_.joinable()) announcer_.join();
}

std::string UploadProgress::progress_message(const std::string& description, std::uint64_t taken,
                                             std::uint64_t total) {
    // Also catches a total of 0, which would otherwise be a divisor below.
    if (taken >= total) return "Finishing the upload. Waiting for Auphonic to respond.";
    // taken < total here, so taken * 100 / total stays below 100; the cap only
    // guards against a counter read ahead of the total.
    const auto percent = std::min<std::uint64_t>(
        99, static_cast<std::uint64_t>(static_cast<long double>(taken) * 100 / total));
    return description + ": " + std::to_string(percent) + " percent.";
}

void UploadProgress::announce_loop() {
    // Linux allows 15 characters for a thread name, and this one uses them all.
    pthread_setname_np(pthread_self(), "Upload progress");
    std::unique_lock lock(mutex_);
    while (!stop_signal_.wait_for(lock, period_, [this] { return stopped_; })) {
        const std::string message = progress_message(description_, body_.bytes_taken(), body_.total_length());
        // Reporting without the lock lets leave() set stopped_ meanwhile; the predicate sees it
        // before the next wait. leave() still joins, so `report` must not wait for the thread that
        // called it.
        lock.unlock();
        if (report_) report_(message);
        lock.lock();
    }
}

}  // namespace tarnwick
