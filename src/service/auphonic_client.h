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
// fails with AuphonicError (a sentence for the user) unless stated otherwise;
// nothing is retried. A failure that may pass by itself (the service
// unreachable, or a 5xx reply) is the subclass ServiceUnavailable. The connection is reused from call to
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
    // A file that cannot be opened or read throws std::system_error.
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

    // Streams `url` into a new file at `destination` (never replacing one).
    // A failed download leaves no file behind. A local write failure throws
    // std::system_error.
    void download(const std::string& url, const std::filesystem::path& destination);

    // Uploads (recordings and artwork) and downloads of this client end
    // within about a second once `cancel` is set, throwing OperationCancelled;
    // a download so ended leaves no file. Other requests are never cut short.
    // Null (the default) turns this off; the flag must outlive its use here.
    void set_cancel_flag(const CancelFlag* cancel) { cancel_ = cancel; }
    const CancelFlag* cancel_flag() const { return cancel_; }

    // Period of upload announcements; only tests change it.
    void set_upload_update_period(std::chrono::milliseconds period) { upload_period_ = period; }

private:
    HttpResponse send(const std::string& path, const HttpRequest& request);
    static nlohmann::json finish(const std::string& path, const HttpResponse& response);
    ProductionRecord create_with_details(nlohmann::json body, const OutputSpec& output,
                                         const std::optional<ProgrammeDetails>& details);
    ProductionRecord create_production(const nlohmann::json& body, const OutputSpec& output);
    void upload(const std::string& uuid, const std::vector<FormField>& fields, const std::string& description,
                const ProgressCallback& progress);

    std::string api_base_;
    int timeout_;
    std::unique_ptr<HttpSession> session_;
    std::chrono::milliseconds upload_period_;
    const CancelFlag* cancel_ = nullptr;
};

}  // namespace tarnwick
