#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::testing {

// A local stand-in for the update server: HTTPS on 127.0.0.1 with a test CA
// whose certificate also names UPDATE_HOST, its "www." form and OTHER_HOST.
// Clients reach those names through connect_to() entries. Serves scripted
// files, redirects and slow bodies at any path; records each request's target
// and headers. Thread-safe; stops in the destructor.
class FakeUpdateServer {
public:
    static constexpr const char* UPDATE_HOST = "updates.test";
    static constexpr const char* OTHER_HOST = "elsewhere.test";

    explicit FakeUpdateServer(const std::filesystem::path& folder);
    ~FakeUpdateServer();
    FakeUpdateServer(const FakeUpdateServer&) = delete;
    FakeUpdateServer& operator=(const FakeUpdateServer&) = delete;

    int port() const;
    std::filesystem::path ca_file() const;
    // libcurl CONNECT_TO entries sending the three names on port 443 here.
    std::vector<std::string> connect_to() const;

    // `path` is the request path without the query ("/TarnwickUpdates/updates.json").
    void serve(const std::string& path, std::string body, int status = 200);
    // A redirect whose short body follows its headers after about 50 ms.
    void redirect(const std::string& path, int status, const std::string& location);
    // Announces `declared` bytes and sends `piece` bytes every `delay` until the
    // client goes away or the server stops.
    void serve_slowly(const std::string& path, std::uint64_t declared, std::size_t piece,
                      std::chrono::milliseconds delay);

    struct Request {
        std::string host;                                 // the Host header
        std::string path;                                 // without the query
        std::string target;                               // with the query
        std::multimap<std::string, std::string> headers;  // names in lower case
        std::string header(const std::string& name) const;
    };
    std::vector<Request> requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarnwick::testing
