#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fakes/test_certificates.h"

namespace tarnwick::testing {

// One part of a multipart upload as the fake received it. Large parts are
// counted, not kept: `content` holds at most the first MiB.
struct RecordedPart {
    std::string name;
    std::string filename;
    std::string content_type;
    std::uint64_t size = 0;
    std::string content;
};

struct RecordedRequest {
    std::string method;
    std::string path;                                 // without the query
    std::string target;                               // as sent, query included
    std::multimap<std::string, std::string> headers;  // names in lower case
    std::string body;                                 // non-multipart bodies
    std::vector<RecordedPart> parts;
    bool tls = true;
    int remote_port = 0;
    // When the request's headers had arrived and when its body was read.
    std::chrono::steady_clock::time_point arrived;
    std::chrono::steady_clock::time_point body_read;

    std::string header(const std::string& name) const;
    bool has_header(const std::string& name) const;
};

// A scripted misbehaviour for the next matching request(s).
struct Fault {
    enum class Kind { Reply, Reset, Close, Stall, Redirect, Trickle, Flood };
    Kind kind = Kind::Reply;
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::uint64_t after_bytes =
        0;  // Reset, Close: bytes of the upload read / download sent first; Flood: announced size
    std::chrono::milliseconds delay{0};  // Stall: before answering; Trickle: between pieces
    std::string location;                // Redirect
    int times = 1;                       // how many requests it hits; -1 every one
    // When set, it hits every matching request from the first hit on until
    // this much time has passed (an outage), whatever `times` says.
    std::chrono::milliseconds lasting{0};
    // Matching requests served normally before the fault hits.
    int pass_first = 0;

    static Fault reply(int status, const nlohmann::json& body);
    static Fault raw(int status, std::string body, std::string content_type);
    // An API call without a body (GET, DELETE) is reset before any answer.
    static Fault reset_after(std::uint64_t bytes);
    // As reset_after, but the connection is closed quietly, without an answer
    // or a reset, as a dropped Wi-Fi link ends it.
    static Fault close_after(std::uint64_t bytes);
    // Makes the fault hit `count` matching requests (-1: every one).
    Fault& repeated(int count) {
        times = count;
        return *this;
    }
    static Fault stall(std::chrono::milliseconds delay);
    static Fault redirect(int status, std::string location);
    static Fault trickle(std::chrono::milliseconds delay);  // a download sent in small, spaced pieces
    // Makes the fault an outage of `length` (see `lasting`).
    Fault& for_a_while(std::chrono::milliseconds length) {
        lasting = length;
        return *this;
    }
    // Lets `requests` matching requests through first.
    Fault& after(int requests) {
        pass_first = requests;
        return *this;
    }
    // A 200 reply announcing `bytes` of body and streaming white space until
    // the client stops reading.
    static Fault flood(std::uint64_t bytes);
};

// A local stand-in for the service's API over HTTPS on 127.0.0.1 (ephemeral
// port, test CA made at start), with a plain-HTTP twin for download URLs.
// Keeps presets, productions with their life cycle (incomplete, waiting,
// processing, done), output files with working download URLs, the account;
// records every request; plays scripted faults. Thread-safe; the server
// threads stop in the destructor.
class FakeAuphonic {
public:
    // How the service presents itself when it stands in for the real host
    // (reached through a hosts file): the name its certificate and download
    // addresses carry, and the authority a client was told to trust.
    struct Identity {
        std::string host_name;                    // empty: 127.0.0.1
        std::optional<GivenAuthority> authority;  // none: a new one
    };

    // `folder` receives the certificates; `port` 0 picks a free one.
    explicit FakeAuphonic(const std::filesystem::path& folder, int port = 0, Identity identity = {});
    ~FakeAuphonic();
    FakeAuphonic(const FakeAuphonic&) = delete;
    FakeAuphonic& operator=(const FakeAuphonic&) = delete;

    int port() const { return port_; }
    std::string api_base() const;      // https://{host}:{port}/api
    std::string https_origin() const;  // https://{host}:{port}, host 127.0.0.1 unless named
    std::string http_origin() const;   // http://127.0.0.1:{plain port}
    std::filesystem::path ca_file() const;

    // `method` "GET", "POST", "DELETE"; `path` relative to the API base
    // ("user.json") or absolute ("/download/...").
    void script(const std::string& method, const std::string& path, Fault fault);

    // Service state.
    void set_presets(nlohmann::json elements);  // raw list elements, as the service would send them
    void set_user(nlohmann::json user);
    // Adds a finished production with one output file of `size` pattern bytes.
    std::string add_done_production(const std::string& title, const std::string& filename,
                                    std::uint64_t size);
    // Adds a finished production whose output files are named `names`, each
    // of 100 pattern bytes; their size texts say 100, 200, ... bytes.
    std::string add_production_with_files(const std::string& title, const std::vector<std::string>& names);
    nlohmann::json production(const std::string& uuid) const;
    void set_production(const std::string& uuid, nlohmann::json record);
    bool has_production(const std::string& uuid) const;
    // The identifiers of the stored productions, oldest first.
    std::vector<std::string> production_uuids() const;
    nlohmann::json preset(const std::string& uuid) const;
    // Output file size for requests like POST output_files (default 1000 bytes).
    void set_output_size(std::uint64_t size);
    // Serves `content` for every output file from now on (empty: the usual
    // pattern bytes of the output size).
    void set_output_content(std::string content);
    // While set, finished productions publish no download addresses.
    void withhold_downloads(bool withhold);
    // Reads upload bodies and sends downloads at no more than this many bytes
    // a second, as a slow home connection would; 0 (the default) is full speed.
    void set_throttle(std::uint64_t bytes_per_second);

    // Processing of started productions. By default each look at one (its
    // own record, or the list of productions showing it) moves it a step on
    // (waiting, processing, done). With a processing time, each
    // is done once that long has passed since its start and processing
    // before; zero restores the default.
    void set_processing_time(std::chrono::milliseconds time);
    // A started production whose input file is named `input_file` reports an
    // error with `message` at its next look.
    void fail_processing(const std::string& input_file, const std::string& message);
    // While held, a started production whose input file is named
    // `input_file` stays processing.
    void hold_processing(const std::string& input_file, bool hold);
    // The next `count` uploads of recordings to any production are closed
    // quietly after `bytes` of their body (for tests that do not know the
    // production).
    void cut_next_upload(std::uint64_t bytes, int count = 1);
    // The next download of an output is closed quietly after `bytes` of it.
    void cut_next_download(std::uint64_t bytes);
    // The next `count` TLS handshakes are broken off with a connection reset
    // as the client's greeting arrives.
    void reset_handshakes(int count);
    // While set, downloads announce no range support and answer a range
    // request with the whole file (200), as some servers do.
    void refuse_ranges(bool refuse);
    // Every API request is answered 503 for `length` from now; zero ends an outage.
    void set_outage(std::chrono::milliseconds length);
    // The productions that received a stop request, in the order received.
    std::vector<std::string> stopped_productions() const;

    // The bytes served for an output file of this name and size.
    static std::string pattern_content(const std::string& filename, std::uint64_t size);

    std::vector<RecordedRequest> requests() const;
    void clear_requests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

}  // namespace tarnwick::testing
