/*
 * Runs an HTTPS server and a plain HTTP server on loopback that imitate an audio production web
 * service for tests, keeping its state in memory. Each request goes through one handler, which
 * picks a scripted fault if one matches, reads the body as far as that fault allows, logs the
 * request, and then answers with the fault, a download or the JSON API. Server threads and the
 * test's own calls share that state under one mutex. A production moves on when a client looks at
 * it, not by a background job. Download bytes are computed from file name and offset, so a test
 * can work out the expected content without storing it.
 */
#include "fakes/fake_auphonic.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <stdexcept>

#include "fakes/test_certificates.h"

namespace tarnwick::testing {

namespace {

using nlohmann::json;

// Limits how much of a multipart part stays in the request log, so large uploads do not fill
// memory; the part's size is still counted in full.
constexpr std::size_t KEPT_PART_BYTES = 1024 * 1024;

// Header names are case-insensitive in HTTP, so both storing and looking up go through this one
// lower-case form. The unsigned char parameter matters because std::tolower is undefined for
// negative char values.
std::string header_key(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Hashes the name byte by byte, with unsigned arithmetic wrapping modulo 2^32. The server and
// pattern_content must both take their seed from here, or their bytes would differ.
std::uint32_t seed_of(const std::string& name) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    return hash;
}

// Computes each byte from its absolute position in the file, so a range starting at any offset
// yields the same bytes as the whole file would there. The shift by 9 keeps the pattern from
// simply repeating every 256 bytes: with seed 0, byte 0 is 0, while byte 512 is (512 * 131 + 1) &
// 0xFF = 1. A resumed download joined at the wrong place therefore tends to show up in a
// comparison.
void fill_pattern(std::uint32_t seed, std::uint64_t offset, char* out, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint64_t n = offset + i;
        out[i] = static_cast<char>((seed + n * 131 + (n >> 9)) & 0xFF);
    }
}

// Returns 22 random hex digits. The generator is shared by all instances in the process, so it has
// its own mutex; an instance's lock would not protect it from another instance.
std::string random_uuid() {
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    std::lock_guard lock(mutex);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 22; ++i) id += HEX[random() % 16];
    return id;
}

// A string in "ending" wins over the format. Without it, "aac" becomes "m4a", "vorbis" becomes
// "ogg", other formats serve as their own extension, and a missing format counts as "mp3".
std::string extension_for(const json& output) {
    if (output.contains("ending") && output["ending"].is_string()) return output["ending"];
    const std::string format = output.value("format", "mp3");
    if (format == "aac") return "m4a";
    if (format == "vorbis") return "ogg";
    return format;
}

// Closes the socket `fd` under the server, with a TCP reset or quietly. After
// a reset the descriptor is replaced by /dev/null so that the server's own
// later close stays harmless.
void cut_socket(int fd, bool reset) {
    if (fd < 0) return;
    if (!reset) {
        // The server's own writes then fail, and it closes the socket itself.
        shutdown(fd, SHUT_RDWR);
        return;
    }
    // Lingering switched on with a time of zero makes closing the socket drop unsent data and send
    // a reset instead of an orderly end.
    linger option{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd >= 0) {
        // dup2 closes the socket and puts /dev/null under the same number in one step. With a
        // separate close, another thread could be given that number in between, and the server's
        // later close would hit the wrong descriptor.
        dup2(null_fd, fd);
        close(null_fd);
    }
}

// Works on TLS connections; a plain HTTP request has no ssl object, and its connection is left
// alone.
void cut_connection(const httplib::Request& request, bool reset) {
    if (request.ssl) cut_socket(SSL_get_fd(request.ssl), reset);
}

// Tells whether the fault breaks the connection at after_bytes. A true result also means that the
// optional holds a value, which callers rely on when they dereference it.
bool cuts(const std::optional<Fault>& fault) {
    return fault && (fault->kind == Fault::Kind::Reset || fault->kind == Fault::Kind::Close);
}

}  // namespace

// Gives an empty string both for a missing header and for one sent empty; has_header tells the two
// apart.
std::string RecordedRequest::header(const std::string& name) const {
    auto it = headers.find(header_key(name));
    return it == headers.end() ? std::string() : it->second;
}

bool RecordedRequest::has_header(const std::string& name) const {
    return headers.count(header_key(name)) > 0;
}

// Sets just the status and body; kind and content type stay at the defaults of Fault.
Fault Fault::reply(int status, const json& body) {
    Fault fault;
    fault.status = status;
    fault.body = body.dump();
    return fault;
}

Fault Fault::raw(int status, std::string body, std::string content_type) {
    Fault fault;
    fault.status = status;
    fault.body = std::move(body);
    fault.content_type = std::move(content_type);
    return fault;
}

// What the bytes count depends on the request: body bytes received for a POST, the position in the
// file for a download. A GET or DELETE on the API has neither and is cut at once, whatever the
// number.
Fault Fault::reset_after(std::uint64_t bytes) {
    Fault fault;
    fault.kind = Kind::Reset;
    fault.after_bytes = bytes;
    return fault;
}

// Counts like reset_after, but ends the connection with a shutdown instead of a reset.
Fault Fault::close_after(std::uint64_t bytes) {
    Fault fault;
    fault.kind = Kind::Close;
    fault.after_bytes = bytes;
    return fault;
}

// Delays the answer once; after the wait the request is served normally.
Fault Fault::stall(std::chrono::milliseconds delay) {
    Fault fault;
    fault.kind = Kind::Stall;
    fault.delay = delay;
    return fault;
}

Fault Fault::redirect(int status, std::string location) {
    Fault fault;
    fault.kind = Kind::Redirect;
    fault.status = status;
    fault.location = std::move(location);
    return fault;
}

// Takes effect on downloads, which then go out in pieces of at most 512 bytes with the delay
// before each piece. An API call with this fault is answered normally.
Fault Fault::trickle(std::chrono::milliseconds delay) {
    Fault fault;
    fault.kind = Kind::Trickle;
    fault.delay = delay;
    return fault;
}

// Here after_bytes holds the size of the reply body, not a place to cut.
Fault Fault::flood(std::uint64_t bytes) {
    Fault fault;
    fault.kind = Kind::Flood;
    fault.after_bytes = bytes;
    return fault;
}

// Holds the state shared by the server threads and the public methods. The fields above the mutex
// are set up by the constructor before the threads start; the ones below it are read and written
// with the mutex held. The mutex is not recursive, so helpers that lock it themselves, such as
// sleep_unless_stopping and current_throttle, must not be called while it is held.
struct FakeAuphonic::Impl {
    std::filesystem::path folder;
    std::unique_ptr<TestCertificates> certificates;
    std::unique_ptr<httplib::SSLServer> https;
    std::unique_ptr<httplib::Server> http;
    std::thread https_thread;
    std::thread http_thread;
    int http_port = 0;
    int port = 0;
    std::string host = "127.0.0.1";  // in download addresses

    mutable std::mutex mutex;
    // Wakes handlers that sleep in sleep_unless_stopping when the service is being destroyed.
    std::condition_variable wake;
    bool stopping = false;
    std::vector<RecordedRequest> requests;
    struct ScriptedFault {
        std::string route;  // "METHOD /path"
        Fault fault;
        // Set when a fault with a lasting time first strikes, so its period runs from the first
        // matching request and not from the moment of scripting.
        std::optional<std::chrono::steady_clock::time_point> first_hit;
    };
    std::vector<ScriptedFault> faults;
    std::uint64_t throttle = 0;  // bytes a second; 0 full speed
    json presets = json::array();
    // Holds the uuids in order of creation, oldest first. It must list exactly the keys of
    // productions, once each, so code that adds or removes a production changes both.
    std::vector<std::string> production_order;
    std::map<std::string, json> productions;
    json user = {{"username", "tester"}, {"credits", 5.5}, {"email", "tester@example.com"}};
    std::uint64_t output_size = 1000;
    std::string output_content;  // served instead of pattern bytes when not empty
    bool withhold_downloads = false;
    std::chrono::milliseconds processing_time{0};
    // The last start of a production. It matters when processing_time is above zero.
    std::map<std::string, std::chrono::steady_clock::time_point> started_at;  // by uuid
    std::map<std::string, std::string> processing_failures;                   // by input file
    std::set<std::string> held;                                               // input files
    std::optional<std::chrono::steady_clock::time_point> outage_until;
    std::vector<std::string> stopped;
    int handshake_resets = 0;
    bool refuse_ranges = false;
    std::optional<std::uint64_t> next_upload_cut;
    int upload_cuts_left = 0;
    std::optional<std::uint64_t> next_download_cut;

    // Breaks off a TLS handshake as scripted through reset_handshakes.
    static int on_client_hello(SSL* ssl, int* alert, void* self) {
        // self is the Impl registered by the constructor. The lock ends before the socket is
        // touched, and a count of 0 lets the handshake go on.
        auto* impl = static_cast<Impl*>(self);
        {
            std::lock_guard lock(impl->mutex);
            if (impl->handshake_resets == 0) return SSL_CLIENT_HELLO_SUCCESS;
            --impl->handshake_resets;
        }
        cut_socket(SSL_get_fd(ssl), true);
        *alert = SSL_AD_HANDSHAKE_FAILURE;
        return SSL_CLIENT_HELLO_ERROR;
    }

    // Finds the fault for this request and uses up one of its hits. Entries are tried in the order
    // they were scripted, and the first one with the same route decides. The query string plays no
    // part, since the caller passes the bare path.
    std::optional<Fault> take_fault(const std::string& method, const std::string& path) {
        std::lock_guard lock(mutex);
        const auto now = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < faults.size(); ++i) {
            ScriptedFault& scripted = faults[i];
            if (scripted.route != method + " " + path) continue;
            // While requests remain to be let through, this entry also hides later entries for the
            // same route, because the search ends here.
            if (scripted.fault.pass_first > 0) {
                --scripted.fault.pass_first;
                return std::nullopt;  // this request is served normally
            }
            // Copied before any erase, since erasing from the vector invalidates the scripted
            // reference.
            Fault fault = scripted.fault;
            if (fault.lasting.count() > 0) {
                if (!scripted.first_hit) scripted.first_hit = now;
                if (now - *scripted.first_hit < fault.lasting) return fault;
                // The index steps back because the next entry moves into the freed place. Erasing
                // at 0 wraps i to the largest value, and the loop's ++i brings it back to 0, which
                // is well defined for an unsigned type. The search goes on, so a later entry for
                // this route can still strike the same request.
                faults.erase(faults.begin() + static_cast<std::ptrdiff_t>(i--));  // the outage is over
                continue;
            }
            // Counts down to removal: with times at 2, the first hit leaves 1 and the second
            // erases the entry. An entry with times at 0 is not counted and stays in force.
            if (scripted.fault.times > 0 && --scripted.fault.times == 0)
                faults.erase(faults.begin() + static_cast<std::ptrdiff_t>(i));
            return fault;
        }
        return std::nullopt;
    }

    // Waits on the condition variable instead of sleeping, so the destructor can end a long delay
    // early. The wait releases the mutex, and other requests go on meanwhile.
    template <typename Duration>
    void sleep_unless_stopping(Duration delay) {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, delay, [this] { return stopping; });
    }

    std::uint64_t current_throttle() {
        std::lock_guard lock(mutex);
        return throttle;
    }

    // Holds back `length` bytes' worth of time at the throttled rate.
    void pace(std::uint64_t rate, std::size_t length) {
        // For example, 16384 bytes at 65536 bytes a second wait 250000 microseconds, a quarter of
        // a second. A rate of 0 skips the wait and with it the division by zero.
        if (rate > 0) sleep_unless_stopping(std::chrono::microseconds(length * 1'000'000 / rate));
    }

    // Turns a requested output into a file entry, keeping the fields of the spec. The size is
    // fixed here, so later changes to the output size or content do not alter this entry. Needs
    // the lock held.
    json output_file(const std::string& base_name, const json& spec) {
        json file = spec;
        file["filename"] = base_name + "." + extension_for(spec);
        const std::uint64_t size = output_content.empty() ? output_size : output_content.size();
        file["size"] = size;
        file["size_string"] = std::to_string(size) + " bytes";
        return file;
    }

    // Builds a file name from the title, or from the uuid when there is no title. Slashes must go
    // because the download route accepts a single path segment as the file name; "My Show/1"
    // becomes "My_Show_1". The record needs its uuid and a metadata object before this call.
    std::string base_name(const json& record) {
        std::string title = record["metadata"].value("title", "");
        if (title.empty()) title = record["uuid"].get<std::string>();
        std::replace(title.begin(), title.end(), ' ', '_');
        std::replace(title.begin(), title.end(), '/', '_');
        return title;
    }

    // Adds the links under which serve_download later finds the files. That function answers 404
    // for a file without a download_url, so withholding the links also withholds the content.
    void publish_outputs(json& record) {
        if (withhold_downloads) return;
        for (auto& file : record["output_files"]) {
            file["download_url"] = "https://" + host + ":" + std::to_string(port) + "/download/" +
                                   record["uuid"].get<std::string>() + "/" +
                                   file["filename"].get<std::string>();
        }
    }

    // A look at a started production (Waiting or Audio Processing): by
    // default each look moves it one step on. Called with the lock held.
    void advance(json& record) {
        const std::string input =
            record["input_file"].is_string() ? record["input_file"].get<std::string>() : "";
        auto processing = [&record] {
            record["status"] = 4;
            record["status_string"] = "Audio Processing";
        };
        // Without a processing time, the status from the previous look decides: after a start the
        // status is 1, the first look makes it 4, and the second finds 4 and makes it 3.
        bool done = record.value("status", 9) == 4;
        if (processing_time.count() > 0) {
            const auto started = started_at.find(record["uuid"].get<std::string>());
            // A production with no recorded start, such as one placed by set_production, counts as
            // finished at once.
            done = started == started_at.end() ||
                   std::chrono::steady_clock::now() - started->second >= processing_time;
        }
        // A scripted failure comes before everything else, so it strikes on the first look, even
        // for an input that is held or whose processing time has not passed.
        if (auto failure = processing_failures.find(input); failure != processing_failures.end()) {
            record["status"] = 2;
            record["status_string"] = "Error";
            record["error_message"] = failure->second;
        } else if (held.count(input) > 0 || !done) {
            processing();
        } else {
            record["status"] = 3;
            record["status_string"] = "Done";
            publish_outputs(record);
        }
    }

    // The normal service behaviour for one API call. Called with the lock held.
    void serve_api(const std::string& method, const std::string& path, const std::string& body_text,
                   const RecordedRequest& recorded, httplib::Response& res) {
        auto send = [&res](int status, const json& reply) {
            res.status = status;
            res.set_content(reply.dump(), "application/json");
        };
        auto not_found = [&] { send(404, {{"error_message", "Not found."}, {"status_code", 404}}); };
        // Parsing without exceptions turns malformed text into a discarded value, which is neither
        // object nor array. The checks below then treat it like a missing body.
        json body = json::parse(body_text.empty() ? "null" : body_text, nullptr, false);
        std::smatch match;
        // The path comes without its "/api/" prefix, so a GET of /api/user.json gives the route
        // "GET user.json".
        const std::string route = method + " " + path;
        static const std::regex PRODUCTION(R"((GET|POST|DELETE) production/([^/]+)\.json)");
        static const std::regex PRODUCTION_ACTION(R"((POST|DELETE) production/([^/]+)/(\w+)\.json)");
        static const std::regex PRESET(R"((POST|DELETE) preset/([^/]+)\.json)");
        static const std::regex PRESET_ACTION(R"((POST|DELETE) preset/([^/]+)/(\w+)\.json)");

        if (route == "GET user.json") return send(200, {{"data", user}});
        if (route == "GET presets.json") {
            json listed = json::array();
            // One listing shows at most the first 100 presets; later ones can still be reached by
            // uuid.
            for (std::size_t i = 0; i < presets.size() && i < 100; ++i) listed.push_back(presets[i]);
            return send(200, {{"data", listed}});
        }
        if (route == "POST presets.json") {
            json preset = body.is_object() ? body : json::object();
            preset["uuid"] = random_uuid();
            presets.push_back(preset);
            return send(200, {{"data", preset}});
        }
        if (route == "GET productions.json") {
            // Newest first, one page as `limit` and `offset` ask (no limit: all).
            auto query_number = [&recorded](const char* key, std::size_t fallback) {
                std::smatch found;
                // The leading [?&] keeps a longer key that ends in the same word from matching. At
                // most nine digits are accepted, so the conversion cannot overflow; a longer
                // number does not match, and the fallback applies.
                const std::regex pattern(std::string("[?&]") + key + "=(\\d{1,9})(&|$)");
                return std::regex_search(recorded.target, found, pattern) ? std::stoul(found[1].str())
                                                                          : fallback;
            };
            const std::size_t offset = query_number("offset", 0);
            const std::size_t limit = query_number("limit", production_order.size());
            json listed = json::array();
            for (std::size_t i = offset; i < production_order.size() && listed.size() < limit; ++i) {
                // Counts back from the newest. With five productions, offset 1 and limit 2, i runs
                // over 1 and 2 and picks indexes 3 and 2. The record is taken by reference so that
                // a step made by advance is kept.
                json& record = productions[production_order[production_order.size() - 1 - i]];
                // A list is a look at each started production it shows.
                const int status = record.value("status", 9);
                if (status == 1 || status == 4) advance(record);
                listed.push_back(record);
            }
            return send(200, {{"data", listed}});
        }
        if (route == "POST productions.json") {
            // Fields sent by the client are kept, but the identity, status and input file set
            // below overwrite whatever it sent for them.
            json record = body.is_object() ? body : json::object();
            const std::string uuid = random_uuid();
            record["uuid"] = uuid;
            record["status"] = 9;
            record["status_string"] = "Incomplete";
            record["input_file"] = nullptr;
            record["creation_time"] = "2024-05-01T10:00:00.000Z";
            // Must come before base_name is called for the outputs, since that reads the title
            // from a metadata object.
            if (!record.contains("metadata")) record["metadata"] = json::object();
            json outputs = json::array();
            json specs = record.value("output_files", json::array());
            // The preset supplies the outputs when the request names none itself; outputs given in
            // the request replace those of the preset entirely.
            if (specs.empty() && record.contains("preset")) {
                for (const auto& preset : presets) {
                    if (preset.is_object() && preset.value("uuid", "") == record["preset"]) {
                        specs = preset.value("output_files", json::array());
                    }
                }
            }
            for (const auto& spec : specs) outputs.push_back(output_file(base_name(record), spec));
            record["output_files"] = outputs;
            productions[uuid] = record;
            production_order.push_back(uuid);
            return send(200, {{"data", record}});
        }
        if (std::regex_match(route, match, PRODUCTION)) {
            const std::string uuid = match[2];
            auto it = productions.find(uuid);
            if (it == productions.end()) return not_found();
            json& record = it->second;
            if (match[1] == "DELETE") {
                // The record reference is dead after this erase. The uuid was copied out before
                // and can still be used to clear the order list.
                productions.erase(it);
                production_order.erase(std::remove(production_order.begin(), production_order.end(), uuid),
                                       production_order.end());
                return send(200, {{"data", nullptr}});
            }
            // Adds outputs to the ones already present; other fields in the body are ignored.
            if (match[1] == "POST" && body.is_object()) {
                for (const auto& spec : body.value("output_files", json::array())) {
                    record["output_files"].push_back(output_file(base_name(record), spec));
                }
            }
            // A GET counts as a look and may move the production on, while a POST shows it
            // unchanged.
            if (match[1] == "GET") {
                const int status = record.value("status", 9);
                if (status == 1 || status == 4) advance(record);
            }
            return send(200, {{"data", record}});
        }
        if (std::regex_match(route, match, PRODUCTION_ACTION)) {
            auto it = productions.find(match[2].str());
            if (it == productions.end()) return not_found();
            json& record = it->second;
            const std::string action = match[3];
            if (action == "output_files" && match[1] == "DELETE") {
                record["output_files"] = json::array();
                return send(200, {{"data", nullptr}});
            }
            if (action == "output_files") {
                for (const auto& spec : body.is_array() ? body : json::array()) {
                    record["output_files"].push_back(output_file(base_name(record), spec));
                }
                return send(200, {{"data", record["output_files"]}});
            }
            // Stores just the file names in the production; the uploaded bytes stay in the request
            // log. A part that is neither the input nor the image is matched by its name against
            // the ids of the multitrack inputs.
            if (action == "upload") {
                for (const auto& part : recorded.parts) {
                    if (part.name == "input_file") {
                        record["input_file"] = part.filename;
                    } else if (part.name == "image") {
                        record["image"] = part.filename;
                    } else {
                        for (auto& input : record["multi_input_files"]) {
                            if (input.value("id", "") == part.name) input["input_file"] = part.filename;
                        }
                    }
                }
                return send(200, {{"data", record}});
            }
            if (action == "start") {
                // Either a single input file or, for a multitrack production, at least one track
                // entry will do. Without that, or without outputs, the start is refused with 400
                // and the status stays as it was.
                const bool has_input =
                    record["input_file"].is_string() ||
                    (record.value("is_multitrack", false) && !record["multi_input_files"].empty());
                if (!has_input || record["output_files"].empty()) {
                    return send(400, {{"error_message", "Production is incomplete."}, {"status_code", 400}});
                }
                record["status"] = 1;
                record["status_string"] = "Waiting";
                // Starting again overwrites the earlier time, so the processing time runs anew.
                started_at[record["uuid"].get<std::string>()] = std::chrono::steady_clock::now();
                return send(200, {{"data", record}});
            }
            if (action == "stop") {
                // Logged on each stop call, whatever the status, so stopping the same production
                // twice gives two entries.
                stopped.push_back(record["uuid"].get<std::string>());
                record["status"] = 9;
                record["status_string"] = "Incomplete";
                return send(200, {{"data", record}});
            }
            return not_found();
        }
        if (std::regex_match(route, match, PRESET)) {
            for (auto it = presets.begin(); it != presets.end(); ++it) {
                if (!it->is_object() || it->value("uuid", "") != match[2]) continue;
                if (match[1] == "DELETE") {
                    // Erasing invalidates the iterator, so the loop must be left right after it.
                    presets.erase(it);
                    return send(200, {{"data", nullptr}});
                }
                if (body.is_object() && body.contains("preset_name"))
                    (*it)["preset_name"] = body["preset_name"];
                return send(200, {{"data", *it}});
            }
            return not_found();
        }
        if (std::regex_match(route, match, PRESET_ACTION)) {
            for (auto& preset : presets) {
                if (!preset.is_object() || preset.value("uuid", "") != match[2]) continue;
                const std::string action = match[3];
                if (action == "algorithms" && body.is_object()) {
                    if (!preset.contains("algorithms")) preset["algorithms"] = json::object();
                    // Merges by key: settings in the body replace those of the same name, and the
                    // others remain.
                    preset["algorithms"].update(body);
                } else if (action == "output_files" && match[1] == "DELETE") {
                    preset["output_files"] = json::array();
                } else if (action == "output_files" && body.is_array()) {
                    for (const auto& spec : body) preset["output_files"].push_back(spec);
                }
                return send(200, {{"data", preset}});
            }
            return not_found();
        }
        not_found();
    }

    // Finds the file under the lock, then sets up a content provider that the library calls after
    // this function has returned. The provider therefore captures values and not references to
    // locals. Both servers reach this for any path outside /api/, and unknown paths get a 404.
    void serve_download(const std::string& path, httplib::Response& res, const std::optional<Fault>& fault,
                        const httplib::Request& req) {
        std::string filename;
        std::uint64_t size = 0;
        std::shared_ptr<const std::string> content;  // fixed bytes instead of the pattern
        static const std::regex DOWNLOAD(R"(/download/([^/]+)/([^/]+))");
        static const std::regex BLOB(R"(/files/blob/(\d+))");
        std::smatch match;
        {
            std::lock_guard lock(mutex);
            if (std::regex_match(path, match, DOWNLOAD)) {
                auto it = productions.find(match[1].str());
                if (it != productions.end()) {
                    for (const auto& file : it->second["output_files"]) {
                        if (file.value("filename", "") == match[2] && file.contains("download_url")) {
                            filename = match[2];
                            size = file.value("size", std::uint64_t{0});
                            // The fixed content is used only where its length equals the recorded
                            // size, so entries made with another size still get pattern bytes that
                            // match theirs. The copy under the lock keeps the bytes steady if the
                            // test changes the content during a transfer.
                            if (!output_content.empty() && size == output_content.size()) {
                                content = std::make_shared<const std::string>(output_content);
                            }
                        }
                    }
                }
            } else if (std::regex_match(path, match, BLOB)) {
                filename = "blob";
                // The size comes from the address itself: /files/blob/1000 serves 1000 pattern
                // bytes seeded with the name "blob", with no production needed.
                size = std::stoull(match[1]);
            }
        }
        if (filename.empty()) {
            res.status = 404;
            res.set_content("<html><body>Not found</body></html>", "text/html");
            return;
        }
        const std::uint32_t seed = seed_of(filename);
        const bool trickle = fault && fault->kind == Fault::Kind::Trickle;
        // The largest value stands for no cut, since no offset reaches it.
        const std::uint64_t reset_at =
            cuts(fault) ? fault->after_bytes : std::numeric_limits<std::uint64_t>::max();
        const bool quietly = fault && fault->kind == Fault::Kind::Close;
        const auto delay = fault ? fault->delay : std::chrono::milliseconds(0);
        bool refuse = false;
        {
            std::lock_guard lock(mutex);
            refuse = refuse_ranges;
        }
        // The server library answers a range request by itself; a server
        // without ranges sends the whole file.
        if (refuse) const_cast<httplib::Request&>(req).ranges.clear();
        if (!refuse) res.set_header("Accept-Ranges", "bytes");
        const std::uint64_t rate = current_throttle();
        // The provider needs the request to reach its socket for a cut, so this pointer relies on
        // the library keeping the request alive until the response is written.
        const httplib::Request* request = &req;
        res.set_content_provider(
            size, "application/octet-stream",
            [this, seed, size, trickle, reset_at, quietly, delay, rate, request, content](
                std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // The offset is a position in the file, so a resumed request that starts at or
                // beyond the cut is broken off before it sends anything.
                if (offset >= reset_at) {
                    cut_connection(*request, !quietly);
                    return false;
                }
                std::size_t length =
                    static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, 256 * 1024));
                if (trickle) length = std::min<std::size_t>(length, 512);
                if (rate > 0) length = std::min<std::size_t>(length, 16 * 1024);
                if (reset_at != std::numeric_limits<std::uint64_t>::max()) {
                    // Shortens the last piece so that the transfer ends exactly at the cut. With a
                    // cut at 300000 in a larger file and no throttle, the pieces are 262144 and
                    // 37856 bytes, and the next call breaks the connection.
                    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, reset_at - offset));
                }
                std::string buffer(length, '\0');
                if (content) {
                    content->copy(buffer.data(), length, offset);
                } else {
                    fill_pattern(seed, offset, buffer.data(), length);
                }
                if (trickle) sleep_unless_stopping(delay);
                pace(rate, length);
                return sink.write(buffer.data(), buffer.size());
            });
    }

    RecordedRequest record(const httplib::Request& req, bool tls) {
        RecordedRequest recorded;
        recorded.method = req.method;
        recorded.path = req.path;
        recorded.target = req.target;
        recorded.tls = tls;
        recorded.remote_port = req.remote_port;
        recorded.arrived = std::chrono::steady_clock::now();
        for (const auto& [name, value] : req.headers) recorded.headers.emplace(header_key(name), value);
        return recorded;
    }

    // Whole means the body was read to its end or there was none, Cut that the fault stopped the
    // reading, and BrokenOff that reading failed for another reason.
    enum class BodyRead { Whole, Cut, BrokenOff };

    // Reads the request body: multipart parts are counted (first MiB kept),
    // other bodies kept whole. Stops reading where the fault cuts the body;
    // the caller logs the request before it cuts the connection, so a client
    // that sees the cut finds its request already logged.
    BodyRead read_body(const httplib::Request& req, const httplib::ContentReader* reader,
                       RecordedRequest& recorded, const std::optional<Fault>& fault) {
        // GET and DELETE handlers pass no reader, so there is nothing to count and a cut cannot
        // happen here.
        if (!reader) return BodyRead::Whole;
        const std::uint64_t reset_at =
            cuts(fault) ? fault->after_bytes : std::numeric_limits<std::uint64_t>::max();
        const std::uint64_t rate = current_throttle();
        std::uint64_t received = 0;
        bool reset = false;
        auto count = [&](std::size_t length) {
            // Waiting between reads slows the client too, once the socket buffers are full.
            pace(rate, length);
            received += length;
            // The check runs after a whole piece has arrived, so more than reset_at bytes may have
            // been taken in. For multipart bodies the count covers the contents of the parts, not
            // the boundaries or part headers. Returning false makes the library stop reading.
            if (received >= reset_at) {
                reset = true;
                return false;
            }
            return true;
        };
        bool complete = false;
        if (req.is_multipart_form_data()) {
            complete = (*reader)(
                [&](const httplib::MultipartFormData& file) {
                    recorded.parts.push_back({file.name, file.filename, file.content_type, 0, {}});
                    return true;
                },
                [&](const char* data, std::size_t length) {
                    RecordedPart& part = recorded.parts.back();
                    part.size += length;
                    if (part.content.size() < KEPT_PART_BYTES) {
                        // Fills up to the limit and drops the rest: with 1048000 bytes kept and
                        // 4096 arriving, 576 are added.
                        part.content.append(data, std::min(length, KEPT_PART_BYTES - part.content.size()));
                    }
                    return count(length);
                });
        } else {
            complete = (*reader)([&](const char* data, std::size_t length) {
                recorded.body.append(data, length);
                return count(length);
            });
        }
        // Checked before complete, because stopping the reader ourselves also makes it report
        // failure.
        if (reset) return BodyRead::Cut;
        return complete ? BodyRead::Whole : BodyRead::BrokenOff;
    }

    // The common path of all requests on both servers. The order matters: the fault is chosen
    // before the body is read, since it may cut the body, and the request is logged before any
    // answer or cut. The mutex is taken in short stretches so that slow transfers do not block
    // others.
    void handle(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader,
                bool tls) {
        RecordedRequest recorded = record(req, tls);
        std::string path = req.path;
        const bool api = path.rfind("/api/", 0) == 0;
        auto fault = take_fault(req.method, path);
        // The general upload cut applies when no scripted fault was taken for this request.
        if (!fault && req.method == "POST" && path.ends_with("/upload.json")) {
            std::lock_guard lock(mutex);
            if (next_upload_cut) fault = Fault::close_after(*next_upload_cut);
            // With a count of 2, the first upload leaves 1 and keeps the cut, and the second
            // leaves 0 and clears it.
            if (--upload_cuts_left <= 0) next_upload_cut.reset();
        }
        if (!fault && req.method == "GET" && path.starts_with("/download/")) {
            std::lock_guard lock(mutex);
            if (next_download_cut) fault = Fault::close_after(*next_download_cut);
            next_download_cut.reset();
        }
        const BodyRead body = read_body(req, reader, recorded, fault);
        recorded.body_read = std::chrono::steady_clock::now();
        {
            std::lock_guard lock(mutex);
            requests.push_back(recorded);
        }
        if (body == BodyRead::Cut) cut_connection(req, fault->kind == Fault::Kind::Reset);
        // A body that did not arrive whole gets no reply and changes no state, though the request
        // stays in the log.
        if (body != BodyRead::Whole) return;
        // An API call without a body is cut here, and a download is cut later by its content
        // provider. A POST whose body ends before the cut is reached passes this point and is
        // served normally.
        if (cuts(fault) && api && !reader) {
            cut_connection(req, fault->kind == Fault::Kind::Reset);
            return;
        }
        if (fault && fault->kind == Fault::Kind::Reply) {
            res.status = fault->status;
            res.set_content(fault->body, fault->content_type);
            return;
        }
        if (fault && fault->kind == Fault::Kind::Redirect) {
            res.status = fault->status;
            res.set_header("Location", fault->location);
            res.set_content("{}", "application/json");
            return;
        }
        if (fault && fault->kind == Fault::Kind::Flood) {
            const std::uint64_t size = fault->after_bytes;
            res.set_content_provider(
                size, "application/json", [size](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // The spaces are made piece by piece, so a huge reply costs the server no more
                    // than 64 KiB at a time. To a JSON parser they are whitespace with no value.
                    const std::string piece(
                        static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, 64 * 1024)), ' ');
                    return sink.write(piece.data(), piece.size());
                });
            return;
        }
        // Must happen before the lock below, because the sleep takes the same mutex.
        if (fault && fault->kind == Fault::Kind::Stall) sleep_unless_stopping(fault->delay);
        if (!api) return serve_download(path, res, fault, req);
        // Held for the whole API call, so calls are carried out one after another and see each
        // other's changes complete.
        std::lock_guard lock(mutex);
        // An outage affects API calls alone; downloads have already left this function, and so
        // have scripted replies.
        if (outage_until && std::chrono::steady_clock::now() < *outage_until) {
            res.status = 503;
            res.set_content(
                json{{"error_message", "Service temporarily unavailable."}, {"status_code", 503}}.dump(),
                "application/json");
            return;
        }
        serve_api(req.method, path.substr(5), recorded.body, recorded, res);
    }

    // Sends all paths to handle. POST is registered with a content reader, so the body arrives in
    // pieces and a fault can stop it midway instead of after it has been buffered.
    void install(httplib::Server& server, bool tls) {
        server.Get(".*", [this, tls](const httplib::Request& req, httplib::Response& res) {
            handle(req, res, nullptr, tls);
        });
        server.Delete(".*", [this, tls](const httplib::Request& req, httplib::Response& res) {
            handle(req, res, nullptr, tls);
        });
        server.Post(".*",
                    [this, tls](const httplib::Request& req, httplib::Response& res,
                                const httplib::ContentReader& reader) { handle(req, res, &reader, tls); });
        // Without it, a reply written in two pieces waits for the client's
        // delayed acknowledgement: some 40 ms on every request.
        server.set_tcp_nodelay(true);
        // Generous limits let a test send many requests over one connection without the server
        // ending it by itself.
        server.set_keep_alive_max_count(10000);
        server.set_keep_alive_timeout(30);
        server.set_read_timeout(30);
        server.set_write_timeout(30);
    }
};

// Builds the service in a fixed order: certificates before the TLS server that loads them, then
// handlers and the handshake callback, then ports, and the threads last. The errors are thrown
// before a thread exists, since destroying a running std::thread would end the process.
FakeAuphonic::FakeAuphonic(const std::filesystem::path& folder, int port, Identity identity)
    : impl_(std::make_unique<Impl>()) {
    impl_->folder = folder;
    std::vector<std::string> names;
    if (!identity.host_name.empty()) {
        names.push_back(identity.host_name);
        // This changes the addresses handed out, not the binding, which stays on 127.0.0.1. The
        // client must therefore resolve the name to loopback itself.
        impl_->host = identity.host_name;
    }
    impl_->certificates = std::make_unique<TestCertificates>(
        folder, names, identity.authority ? &*identity.authority : nullptr);
    impl_->https = std::make_unique<httplib::SSLServer>(impl_->certificates->cert_file.c_str(),
                                                        impl_->certificates->key_file.c_str());
    if (!impl_->https->is_valid())
        throw std::runtime_error("The fake service could not load its certificate.");
    SSL_CTX_set_client_hello_cb(impl_->https->ssl_context(), &Impl::on_client_hello, impl_.get());
    impl_->http = std::make_unique<httplib::Server>();
    impl_->install(*impl_->https, true);
    impl_->install(*impl_->http, false);
    if (port == 0) {
        port_ = impl_->https->bind_to_any_port("127.0.0.1");
    } else if (impl_->https->bind_to_port("127.0.0.1", port)) {
        port_ = port;
    }
    impl_->http_port = impl_->http->bind_to_any_port("127.0.0.1");
    if (port_ <= 0 || impl_->http_port <= 0)
        throw std::runtime_error("The fake service could not bind a port.");
    // Set before the threads start, since publish_outputs reads it to build download links.
    impl_->port = port_;
    impl_->https_thread = std::thread([this] { impl_->https->listen_after_bind(); });
    impl_->http_thread = std::thread([this] { impl_->http->listen_after_bind(); });
    // Waits until both servers accept requests, so the test can connect as soon as the constructor
    // returns.
    while (!impl_->https->is_running() || !impl_->http->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Sets the flag under the lock and wakes sleeping handlers first; otherwise joining the threads
// would have to wait for their stalls and throttling delays. The threads must be joined before
// Impl goes away, as the handlers use it.
FakeAuphonic::~FakeAuphonic() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    impl_->https->stop();
    impl_->http->stop();
    impl_->https_thread.join();
    impl_->http_thread.join();
}

std::string FakeAuphonic::api_base() const {
    return https_origin() + "/api";
}
std::string FakeAuphonic::https_origin() const {
    return "https://" + impl_->host + ":" + std::to_string(port_);
}
std::string FakeAuphonic::http_origin() const {
    return "http://127.0.0.1:" + std::to_string(impl_->http_port);
}
std::filesystem::path FakeAuphonic::ca_file() const {
    return impl_->certificates->ca_file;
}

// A path that starts with a slash is used as it stands, and another is taken as an API path: GET
// with "user.json" becomes "GET /api/user.json". Several faults for one route are kept in the
// order of the calls.
void FakeAuphonic::script(const std::string& method, const std::string& path, Fault fault) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back(
        {method + " " + (path.rfind('/', 0) == 0 ? path : "/api/" + path), std::move(fault), std::nullopt});
}

void FakeAuphonic::set_presets(json elements) {
    std::lock_guard lock(impl_->mutex);
    impl_->presets = std::move(elements);
}

void FakeAuphonic::set_user(json user) {
    std::lock_guard lock(impl_->mutex);
    impl_->user = std::move(user);
}

// Adds a finished production with one file, without going through upload and start. The link is
// added at once unless downloads are being withheld.
std::string FakeAuphonic::add_done_production(const std::string& title, const std::string& filename,
                                              std::uint64_t size) {
    std::lock_guard lock(impl_->mutex);
    const std::string uuid = random_uuid();
    json file = {{"format", "mp3"},
                 {"bitrate", 320},
                 {"filename", filename},
                 {"size", size},
                 {"size_string", std::to_string(size) + " bytes"}};
    json record = {{"uuid", uuid},
                   {"status", 3},
                   {"status_string", "Done"},
                   {"metadata", {{"title", title}}},
                   {"input_file", "input.wav"},
                   {"output_files", json::array({file})}};
    impl_->publish_outputs(record);
    impl_->productions[uuid] = record;
    impl_->production_order.push_back(uuid);
    return uuid;
}

// Goes through public methods that each take the lock, so it must not hold the lock itself. The
// links are written directly and are thus present even while downloads are withheld.
std::string FakeAuphonic::add_production_with_files(const std::string& title,
                                                    const std::vector<std::string>& names) {
    const std::string uuid = add_done_production(title, "unused.mp3", 1);
    json record = production(uuid);
    record["output_files"] = json::array();
    for (std::size_t i = 0; i < names.size(); ++i) {
        record["output_files"].push_back(
            {{"format", "mp3"},
             {"filename", names[i]},
             {"size", 100},
             {"size_string", std::to_string(100 * (i + 1)) + " bytes"},
             {"download_url", https_origin() + "/download/" + uuid + "/" + names[i]}});
    }
    set_production(uuid, record);
    return uuid;
}

// Returns a copy, or null for an unknown uuid. Unlike a GET by a client, this does not move the
// production on.
json FakeAuphonic::production(const std::string& uuid) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->productions.find(uuid);
    return it == impl_->productions.end() ? json(nullptr) : it->second;
}

// Replaces the whole record. A known uuid keeps its place in the listing, and a new one becomes
// the newest.
void FakeAuphonic::set_production(const std::string& uuid, json record) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->productions.count(uuid) == 0) impl_->production_order.push_back(uuid);
    impl_->productions[uuid] = std::move(record);
}

std::vector<std::string> FakeAuphonic::production_uuids() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->production_order;
}

bool FakeAuphonic::has_production(const std::string& uuid) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->productions.count(uuid) > 0;
}

json FakeAuphonic::preset(const std::string& uuid) const {
    std::lock_guard lock(impl_->mutex);
    for (const auto& preset : impl_->presets) {
        if (preset.is_object() && preset.value("uuid", "") == uuid) return preset;
    }
    return nullptr;
}

// Applies to outputs added from now on; existing entries keep their recorded size.
void FakeAuphonic::set_output_size(std::uint64_t size) {
    std::lock_guard lock(impl_->mutex);
    impl_->output_size = size;
}

// Call this before the outputs are created. An entry already recorded with 1000 bytes goes on
// serving the pattern when the new content has another length.
void FakeAuphonic::set_output_content(std::string content) {
    std::lock_guard lock(impl_->mutex);
    impl_->output_content = std::move(content);
}

// Takes effect when a production finishes; links already published stay.
void FakeAuphonic::withhold_downloads(bool withhold) {
    std::lock_guard lock(impl_->mutex);
    impl_->withhold_downloads = withhold;
}

// The rate is read when a transfer begins, so one already under way keeps its old rate.
void FakeAuphonic::set_throttle(std::uint64_t bytes_per_second) {
    std::lock_guard lock(impl_->mutex);
    impl_->throttle = bytes_per_second;
}

// The time is compared on each look, so a change also affects productions that are already
// started. Zero brings back one step per look.
void FakeAuphonic::set_processing_time(std::chrono::milliseconds time) {
    std::lock_guard lock(impl_->mutex);
    impl_->processing_time = time;
}

// Keyed by the input file's name as uploaded, so it strikes any production that uses that name.
void FakeAuphonic::fail_processing(const std::string& input_file, const std::string& message) {
    std::lock_guard lock(impl_->mutex);
    impl_->processing_failures[input_file] = message;
}

// A held production stays in processing however often it is looked at. After the release, the next
// look finishes it if no processing time is left to run.
void FakeAuphonic::hold_processing(const std::string& input_file, bool hold) {
    std::lock_guard lock(impl_->mutex);
    if (hold) {
        impl_->held.insert(input_file);
    } else {
        impl_->held.erase(input_file);
    }
}

void FakeAuphonic::reset_handshakes(int count) {
    std::lock_guard lock(impl_->mutex);
    impl_->handshake_resets = count;
}

// Replaces an earlier setting that has not been used up. Uploads that meet a scripted fault do not
// use up the count.
void FakeAuphonic::cut_next_upload(std::uint64_t bytes, int count) {
    std::lock_guard lock(impl_->mutex);
    impl_->next_upload_cut = bytes;
    impl_->upload_cuts_left = count;
}

// Affects the next download that has no scripted fault, and is cleared by it even if the file ends
// before the cut.
void FakeAuphonic::cut_next_download(std::uint64_t bytes) {
    std::lock_guard lock(impl_->mutex);
    impl_->next_download_cut = bytes;
}

void FakeAuphonic::refuse_ranges(bool refuse) {
    std::lock_guard lock(impl_->mutex);
    impl_->refuse_ranges = refuse;
}

// The outage starts with this call and ends by itself when its time has passed.
void FakeAuphonic::set_outage(std::chrono::milliseconds length) {
    std::lock_guard lock(impl_->mutex);
    impl_->outage_until = std::chrono::steady_clock::now() + length;
}

std::vector<std::string> FakeAuphonic::stopped_productions() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->stopped;
}

// Gives the bytes that serve_download sends for a file of this name and size when no fixed content
// applies, as both fill from the same seed starting at offset 0.
std::string FakeAuphonic::pattern_content(const std::string& filename, std::uint64_t size) {
    std::string content(size, '\0');
    fill_pattern(seed_of(filename), 0, content.data(), content.size());
    return content;
}

// Returns a copy, so the test can inspect it while the servers go on logging.
std::vector<RecordedRequest> FakeAuphonic::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

void FakeAuphonic::clear_requests() {
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

}  // namespace tarnwick::testing
