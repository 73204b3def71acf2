#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/auphonic_error.h"
#include "base/build_settings.h"
#include "base/cancel_flag.h"
#include "service/preset_record.h"
#include "service/service_types.h"
#include "service/track.h"
#include "service/transfer_retry.h"

namespace tarnwick {

class HttpSession;
struct HttpRequest;
struct HttpResponse;
struct FormField;

// Where the client talks to. The defaults are the build-time settings
// (the real service and the system's CA store); tests and development builds
// point them at the local test service. Not a user option.
struct ServiceEndpoint {
    std::string api_base = TARNWICK_API_BASE;    // "https://host/api", no trailing slash
    std::string ca_bundle = TARNWICK_CA_BUNDLE;  // empty: the system's CA store
};

// The program's only path to the service's HTTP API. Every operation blocks and
// fails with AuphonicError (a sentence for the user) unless stated otherwise.
// Uploads of recordings and downloads that the network cuts off are tried
// again (see set_retry_waits); nothing else is retried. A failure that may
// pass by itself (the service unreachable, or a 5xx reply) is the subclass
// ServiceUnavailable. The connection is reused from call to
// call. The `Authorization` header is sent only to HTTPS addresses on the API's own host; the key never
// appears in a message.
//
// One thread at a time (the worker of one user action); make a new client for
// every user action.
class AuphonicClient {
public:
    static constexpr int DEFAULT_TIMEOUT = 60;

    // `timeout`: seconds allowed for each connection attempt and each wait for
    // data (not for a whole transfer). Throws AuphonicError when the key holds
    // characters that cannot be sent (a line break, for example).
    explicit AuphonicClient(std::string api_key, int timeout = DEFAULT_TIMEOUT,
                            ServiceEndpoint endpoint = {});
    ~AuphonicClient();
    AuphonicClient(const AuphonicClient&) = delete;
    AuphonicClient& operator=(const AuphonicClient&) = delete;

    int timeout() const { return timeout_; }

    // One API call to "{base}/{path}" (path with its query text); returns the
    // reply's `data` member (null when absent).
    nlohmann::json request(const std::string& method, const std::string& path,
                           const std::optional<nlohmann::json>& body = std::nullopt);

    // The `data` of one API reply to the request at `path` (query included),
    // null when absent; throws AuphonicError for a redirect that was not
    // followed, an unreadable body (not a JSON object, or nested deeper than
    // MAX_JSON_DEPTH), an error status, an `error_message` or `form_errors`.
    // Any thread; nothing else is thrown except std::bad_alloc.
    static nlohmann::json read_reply(const std::string& path, long status, const std::string& reason,
                                     const std::string& body);

    // The detail of a rejected reply: its form errors ("field: a, b; other: c"),
    // else its `error_message`, else `fallback`.
    static std::string error_text(const nlohmann::ordered_json& reply, const std::string& fallback);

    // The account's first 100 presets, normalised and sorted by name.
    std::vector<PresetRecord> all_presets();
    // Production summaries (an empty list when the service sends none).
    nlohmann::json productions(int limit = 100, int offset = 0);
    // The account object (an empty object when the service sends none).
    nlohmann::json user();
    ProductionRecord production(const std::string& uuid);
    void delete_production(const std::string& uuid);

    // Create a production; `preset_uuid` empty means no preset. Throws before
    // anything is sent when the details name a cover that is missing or not
    // JPEG/PNG; fails when a requested output is not confirmed.
    ProductionRecord create_single(const std::string& title, const std::string& preset_uuid,
                                   const AlgorithmSettings& algorithms, const OutputSpec& output,
                                   const std::optional<ProgrammeDetails>& details = std::nullopt);
    ProductionRecord create_multi(const std::string& title, const std::string& preset_uuid,
                                  const std::vector<Track>& tracks, const AlgorithmSettings& algorithms,
                                  const OutputSpec& output,
                                  const std::optional<ProgrammeDetails>& details = std::nullopt);
    // `resource`: "production" or "preset". Deletes every output file, then adds `output`.
    void replace_output_files(const std::string& resource, const std::string& uuid,
                              const nlohmann::json& output);

    // Streamed uploads with spoken progress through `progress` (any thread).
    // A file that cannot be opened or read throws std::system_error. An
    // attempt cut off for a passing reason (the connection lost, reset or
    // stalled, the name not resolved, a 5xx or 429 reply) is sent again from
    // the start to the same production after the next retry wait, said once
    // through `progress` ("Connection lost while uploading take1.wav. Trying
    // again in 15 seconds (attempt 2 of 4)."); the client's cancel flag ends
    // a wait within a second. When every attempt failed that way it throws
    // ServiceUnavailable: "Could not upload take1.wav: the connection to
    // Auphonic was lost 4 times. The production stays in the history; start
    // it again later." Other failures (a refusal, a recording that changed)
    // are not retried.
    void upload_single(const std::string& uuid, const std::filesystem::path& file,
                       const ProgressCallback& progress);
    void upload_multi(const std::string& uuid, const std::vector<Track>& tracks,
                      const ProgressCallback& progress);

    void start(const std::string& uuid);
    // Empty when started; the record when the production already runs or is done.
    std::optional<ProductionRecord> start_or_confirm(const std::string& uuid);
    // Adds MP3 at 320 kbps to a production without output files; true when added.
    bool ensure_output_file(const std::string& uuid,
                            const std::optional<ProductionRecord>& record = std::nullopt);
    void stop(const std::string& uuid);

    // `tracks` present (even empty) makes a multitrack preset. Returns the `data`.
    nlohmann::json create_preset(const std::string& preset_name, const AlgorithmSettings& algorithms,
                                 const OutputSpec& output,
                                 const std::optional<std::vector<Track>>& tracks = std::nullopt);
    // Rename, then merge non-empty settings, then replace outputs when given.
    nlohmann::json update_preset(const std::string& uuid, const std::string& preset_name,
                                 const AlgorithmSettings& algorithms, const OutputSpec& output);
    void delete_preset(const std::string& uuid);

    // Streams `url` into a part file beside `destination` and renames it to
    // `destination` once it is whole and of the announced length, never
    // replacing a file. An attempt cut off for a passing reason goes on after
    // the next retry wait (said once through `notices`, which may be empty)
    // from the bytes already saved when the server takes range requests, else
    // from the start. A failed download leaves no file behind, part file
    // included. A local write failure throws std::system_error.
    void download(const std::string& url, const std::filesystem::path& destination,
                  const ProgressCallback& notices = {});

    // Uploads (recordings and artwork) and downloads of this client end
    // within about a second once `cancel` is set, throwing OperationCancelled;
    // a download so ended leaves no file. Other requests are never cut short.
    // Null (the default) turns this off; the flag must outlive its use here.
    void set_cancel_flag(const CancelFlag* cancel) { cancel_ = cancel; }
    const CancelFlag* cancel_flag() const { return cancel_; }

    // Only the retry waits of this client's uploads and downloads end once
    // `cancel` is set, within about a second, throwing OperationCancelled (a
    // download so ended leaves no file); a transfer under way runs to its end.
    // For a caller that finishes a running transfer after a cancel but never
    // waits for the network on the user's behalf (a batch's downloads). The
    // flag of set_cancel_flag, when there is one, ends the waits instead.
    // Null (the default) turns this off; the flag must outlive its use here.
    void set_retry_cancel_flag(const CancelFlag* cancel) { retry_cancel_ = cancel; }
    const CancelFlag* retry_cancel_flag() const { return retry_cancel_; }

    // Period of upload announcements; only tests change it.
    void set_upload_update_period(std::chrono::milliseconds period) { upload_period_ = period; }

    // The waits before each further attempt of a cut-off upload or download
    // (default_retry_waits(): 5, 15 and 45 seconds); tests shorten them.
    void set_retry_waits(std::vector<std::chrono::milliseconds> waits) { retry_waits_ = std::move(waits); }
    const std::vector<std::chrono::milliseconds>& retry_waits() const { return retry_waits_; }

private:
    HttpResponse send(const std::string& path, const HttpRequest& request);
    static nlohmann::json finish(const std::string& path, const HttpResponse& response);
    ProductionRecord create_with_details(nlohmann::json body, const OutputSpec& output,
                                         const std::optional<ProgrammeDetails>& details);
    ProductionRecord create_production(const nlohmann::json& body, const OutputSpec& output);
    void upload(const std::string& uuid, const std::vector<FormField>& fields, const std::string& description,
                const std::string& what, const ProgressCallback& progress);
    // The flag that ends a retry wait: the transfers' own, else the waits' only.
    const CancelFlag* wait_cancel() const { return cancel_ ? cancel_ : retry_cancel_; }

    std::string api_base_;
    int timeout_;
    std::unique_ptr<HttpSession> session_;
    std::chrono::milliseconds upload_period_;
    std::vector<std::chrono::milliseconds> retry_waits_;
    const CancelFlag* cancel_ = nullptr;
    const CancelFlag* retry_cancel_ = nullptr;
};

}  // namespace tarnwick
