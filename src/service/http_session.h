#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/cancel_flag.h"

namespace tarnwick {

class MultipartBody;

// A failure in the network layer (no connection, name or TLS failure, stalled
// transfer, too many redirects). Its message is the network layer's own
// description, never holding the API key.
class NetworkError : public std::runtime_error {
public:
    explicit NetworkError(const std::string& message, bool transient = false)
        : std::runtime_error(message), transient_(transient) {}

    // The host could not be reached for the moment (connection refused or
    // reset, time-out, name not resolved): the same request may succeed later.
    bool transient() const { return transient_; }

private:
    bool transient_;
};

struct HttpRequest {
    std::string method = "GET";              // GET, POST or DELETE
    std::string url;                         // absolute
    const std::string* json_body = nullptr;  // sent as application/json when set
    MultipartBody* stream = nullptr;         // streamed multipart body when set
    // When set, the final response's body goes here piece by piece (at most
    // 256 KiB each, never empty) instead of into HttpResponse::body; it gets the
    // HTTP status of that response. An exception it throws ends the transfer
    // and reaches the caller of `perform` unchanged.
    std::function<void(long status, const char* data, std::size_t size)> on_body;
    // When set, the transfer ends within about a second of the flag being set
    // and `perform` throws OperationCancelled.
    const CancelFlag* cancel = nullptr;
};

struct HttpResponse {
    long status = 0;
    std::string reason;  // the reason phrase, or the standard one when the server sent none
    std::string body;
};

// One HTTPS connection (one libcurl handle, so the connection is reused from
// request to request) with the service's authorisation header. The header is
// sent only to HTTPS addresses on the API base's own host and port: a URL on
// another host, or plain HTTP, is fetched without it, also after a redirect.
// Redirects are followed one by one (at most 10), except for streamed uploads.
// `timeout_seconds` limits each connection attempt and each wait for data, not
// a whole transfer.
//
// Used by one thread at a time.
class HttpSession {
public:
    // `ca_bundle` empty: the system's CA store.
    HttpSession(std::string api_base, std::string ca_bundle, std::string api_key, int timeout_seconds);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Throws NetworkError for network-layer failures, OperationCancelled when
    // the request's cancel flag ended it; rethrows what a body callback or the
    // streamed body threw.
    HttpResponse perform(const HttpRequest& request);

    // Whether the authorisation header goes to this URL.
    bool sends_key_to(const std::string& url) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarnwick
