/*
 * Sends orders and questions to the control of the local test service over HTTP. Each public
 * method that talks to the service builds a path, and for an order a JSON body, and hands both to
 * call, which makes one blocking request on a fresh libcurl handle and throws if it fails. The
 * object keeps only the two addresses; whatever was ordered lives in the service, so a test has to
 * undo lasting settings itself.
 */
#include "remote_service.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace tarnwick::testing {

namespace {

using nlohmann::json;

// An unset variable and an empty one look the same to the caller; a string must not be built from
// the null that getenv returns.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// libcurl may call this several times for one answer, with data that has no terminating null.
// Returning any other count than the one received would abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* text) {
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

}  // namespace

std::optional<RemoteService> RemoteService::from_environment() {
    const std::string api = variable("TARNWICK_TEST_SERVICE_API");
    const std::string control = variable("TARNWICK_TEST_SERVICE_CONTROL");
    // Both addresses are needed, while the CA file may stay empty.
    if (api.empty() || control.empty()) return std::nullopt;
    return RemoteService({api, variable("TARNWICK_TEST_SERVICE_CA")}, control);
}

RemoteService::RemoteService(ServiceEndpoint endpoint, std::string control)
    : endpoint_(std::move(endpoint)), control_(std::move(control)) {}

// With an order the request is a POST of its JSON, without one a GET.
std::string RemoteService::call(const std::string& path, const std::optional<json>& order) const {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) throw std::runtime_error("no libcurl handle");
    const std::string url = control_ + path;
    const std::string body = order ? order->dump() : "";
    std::string answer;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    // This option makes the request a POST and does not copy the text, so body has to live until
    // the transfer is over.
    if (order) curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
    const CURLcode code = curl_easy_perform(curl.get());
    // Stays 0 when no response came at all.
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    if (code != CURLE_OK || status != 200) {
        throw std::runtime_error("the service's control failed at " + path + ": " +
                                 (code != CURLE_OK ? curl_easy_strerror(code) : answer));
    }
    return answer;
}

void RemoteService::cut(const std::string& method, const std::string& path, const std::string& kind,
                        std::uint64_t after_bytes, int times) {
    call("/script", json{{"method", method},
                         {"path", path},
                         {"kind", kind},
                         {"after_bytes", after_bytes},
                         {"times", times}});
}

void RemoteService::reply(const std::string& method, const std::string& path, int status, const json& body) {
    call("/script",
         json{{"method", method}, {"path", path}, {"kind", "reply"}, {"status", status}, {"body", body}});
}

void RemoteService::reset_handshakes(int count) {
    call("/reset-handshakes", json{{"count", count}});
}

void RemoteService::refuse_ranges(bool refuse) {
    call("/refuse-ranges", json{{"refuse", refuse}});
}

void RemoteService::set_output_size(std::uint64_t size) {
    call("/output-size", json{{"size", size}});
}

void RemoteService::clear_requests() {
    // An empty object is still an order: it goes out as a POST with the body "{}".
    call("/clear-requests", json::object());
}

json RemoteService::add_done_production(const std::string& title, const std::string& filename,
                                        std::uint64_t size) {
    return json::parse(
        call("/done-production", json{{"title", title}, {"filename", filename}, {"size", size}}));
}

json RemoteService::requests() const {
    return json::parse(call("/requests", std::nullopt));
}

std::vector<std::string> RemoteService::production_uuids() const {
    return json::parse(call("/productions", std::nullopt)).get<std::vector<std::string>>();
}

// The name goes into the query as it is, so it must need no URL escaping, as in
// "/pattern?name=take1.mp3&size=307200".
std::string RemoteService::pattern_content(const std::string& name, std::uint64_t size) const {
    return call("/pattern?name=" + name + "&size=" + std::to_string(size), std::nullopt);
}

}  // namespace tarnwick::testing
