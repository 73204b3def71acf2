#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/multipart_body.h"
#include "service/service_types.h"

namespace tarnwick {

// Period of the spoken upload progress announcements.
inline constexpr int UPLOAD_UPDATE_SECONDS = 15;

// One streamed upload with announcements in words: "{description}." when it
// starts, then every period "{description}: {percent} percent." (never 100),
// or "Finishing the upload. Waiting for Auphonic to respond." once the whole
// body has been handed to the network layer.
//
// Used by the one thread that sends the request; the announcer thread
// ("Upload progress") only reads the body's counter. `report` may be called
// from the announcer thread. One object serves exactly one request.
class UploadProgress {
public:
    // Opens the files (throws std::system_error when one cannot be opened);
    // nothing is reported and no thread runs yet.
    UploadProgress(const std::vector<FormField>& fields, std::string description, ProgressCallback report,
                   std::chrono::milliseconds period = std::chrono::seconds(UPLOAD_UPDATE_SECONDS));
    // Leaves if still entered.
    ~UploadProgress();
    UploadProgress(const UploadProgress&) = delete;
    UploadProgress& operator=(const UploadProgress&) = delete;

    // Reports the opening message (unless `announce` is false: a repeated
    // attempt, whose retry sentence was said), starts the announcer and
    // returns the body to send (owned by this object).
    MultipartBody& enter(bool announce = true);
    // Stops the announcer at once and waits for it; no message follows.
    void leave();

    // The message the announcer gives for a body state (exposed for tests).
    static std::string progress_message(const std::string& description, std::uint64_t taken,
                                        std::uint64_t total);

private:
    void announce_loop();

    MultipartBody body_;
    std::string description_;
    ProgressCallback report_;
    std::chrono::milliseconds period_;
    std::mutex mutex_;
    std::condition_variable stop_signal_;
    bool stopped_ = false;
    std::thread announcer_;
};

// Enters an UploadProgress for its scope and leaves it on every exit path.
class UploadScope {
public:
    explicit UploadScope(UploadProgress& progress, bool announce = true)
        : progress_(progress), body_(progress.enter(announce)) {}
    ~UploadScope() { progress_.leave(); }
    UploadScope(const UploadScope&) = delete;
    UploadScope& operator=(const UploadScope&) = delete;
    MultipartBody& body() { return body_; }

private:
    UploadProgress& progress_;
    MultipartBody& body_;
};

}  // namespace tarnwick
