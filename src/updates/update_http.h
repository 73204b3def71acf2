#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/cancel_flag.h"
#include "updates/update_server.h"

namespace tarnwick {

// The update server answered with a status that is neither a success nor a
// followed redirect; the caller turns it into its own message.
class UpdateHttpStatus : public std::runtime_error {
public:
    explicit UpdateHttpStatus(long status)
        : std::runtime_error("HTTP status " + std::to_string(status) + "."), status_(status) {}
    long status() const { return status_; }

private:
    long status_;
};

// A network failure on the update path (no connection, TLS, time-out, a body
// cut short); the message is the network layer's own description.
class UpdateNetworkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An open response of the update server whose body is read piece by piece.
// The transfer moves only while `read` runs, so at most one piece waits in
// memory. Closing (destroying) it ends the transfer. One thread at a time.
class UpdateResponse {
public:
    struct Impl;
    explicit UpdateResponse(std::unique_ptr<Impl> impl);
    ~UpdateResponse();
    UpdateResponse(const UpdateResponse&) = delete;
    UpdateResponse& operator=(const UpdateResponse&) = delete;

    // At most `max` bytes of the body (max > 0); empty at its end. Throws
    // UpdateCancelled within about 50 ms of the cancel flag being set,
    // UpdateNetworkError when the transfer fails.
    std::string read(std::size_t max);

    // The address the body comes from, after redirects.
    const std::string& url() const;

private:
    std::unique_ptr<Impl> impl_;
};

// Opens a trusted update address (trusted_url) with GET, sending the headers
// User-Agent "Tarnwick/{version}", Cache-Control "no-cache" and
// Accept-Encoding "identity". Each redirect's target is checked with
// trusted_url before it is followed (at most 10). Throws UpdateError from the
// trust checks and "The update server did not return a complete file." for a
// success status other than 200; UpdateHttpStatus for any other status;
// UpdateNetworkError; UpdateCancelled when `cancel` is set.
std::unique_ptr<UpdateResponse> open_update(const std::string& url, const CancelFlag& cancel,
                                            const UpdateServer& server = default_update_server());

}  // namespace tarnwick
