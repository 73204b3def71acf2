#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/cancel_flag.h"

namespace tarnwick {

class MultipartBody;

// A failure in the network layer (no connection, name or TLS failure, stalled
// transfer, too many redirects). Its message is a sentence of the program's
// own (transfer_trouble.h), never the network library's and never holding
// the API key.
class NetworkError : public std::runtime_error {
public:
    explicit NetworkError(const std::string& message, bool transient = false, int curl_code = 0)
        : std::runtime_error(message), transient_(transient), curl_code_(curl_code) {}

    // The host could not be reached for the moment (connection refused or
    // reset, time-out, name not resolved): the same request may succeed later.
    bool transient() const { return transient_; }
    // The network library's result code (CURLcode); 0 for a failure of our own.
    int curl_code() const { return curl_code_; }

private:
    bool transient_;
    int curl_code_;
};

// An API reply whose body passed MAX_REPLY_BYTES; the transfer was ended there.
class ReplyTooLarge : public NetworkError {
public:
    using NetworkError::NetworkError;
};

// Largest API reply body kept in memory. Real replies are a few hundred KiB;
// downloads stream through `on_body` and have no limit.
inline constexpr std::size_t MAX_REPLY_BYTES = 32 * 1024 * 1024;

// Which redirects a request follows. An API call stays on HTTPS on the API
// base's own host and port, so that neither its body nor its answer goes
// through anyone else; a download may move to another host, over HTTPS only.
enum class RedirectRule { ApiHostOnly, HttpsOnly };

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
    RedirectRule redirects = RedirectRule::ApiHostOnly;
    // A GET that asks for the body from this byte on ("Range: bytes=N-"); 0 asks
    // for all of it.
    std::uint64_t resume_from = 0;
    // When set, receives the final response's status and header fields as
    // soon as they have arrived, also when its body is then cut off.
    struct HttpResponse* head = nullptr;
};

struct HttpResponse {
    long status = 0;
    std::string reason;  // the reason phrase, or the standard one when the server sent none
    std::string body;
    // Header fields a resumed download needs: whether the server takes range
    // requests, the length of the whole file it announced (Content-Length, or
    // the total of Content-Range) and where a partial body (206) begins.
    bool accepts_ranges = false;
    std::optional<std::uint64_t> length;
    std::uint64_t range_start = 0;
};

// One HTTPS connection (one libcurl handle, so the connection is reused from
// request to request) with the service's authorisation header. The header is
// sent only to HTTPS addresses on the API base's own host and port: a URL on
// another host, or plain HTTP, is fetched without it, also after a redirect.
// Redirects are followed one by one (at most 10) within the request's
// RedirectRule; a redirect outside it is a NetworkError. A streamed upload is
// never sent twice here, not even when the connection it reused was closed
// under it (the caller decides whether and when to send it again): a
// redirect is its answer. Characters that a URL cannot hold
// as they are (spaces, non-ASCII) are percent-encoded before sending.
// `timeout_seconds` limits each connection attempt and each wait for data, not
// a whole transfer.
//
// Used by one thread at a time.
class HttpSession {
public:
    // `ca_bundle` empty: the system's CA store. Throws std::invalid_argument
    // when `api_key` fails is_valid_api_key (api_key_text.h).
    HttpSession(std::string api_base, std::string ca_bundle, std::string api_key, int timeout_seconds);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Throws NetworkError for network-layer failures (ReplyTooLarge for an API
    // reply beyond MAX_REPLY_BYTES), OperationCancelled when the request's
    // cancel flag ended it; rethrows what a body callback or the streamed body
    // threw. No exception ever passes through libcurl itself.
    HttpResponse perform(const HttpRequest& request);

    // Whether the authorisation header goes to this URL.
    bool sends_key_to(const std::string& url) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarnwick
