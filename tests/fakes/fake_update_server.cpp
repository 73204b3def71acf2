/*
 * Answers HTTPS GET requests on a local port from a table of paths, under a certificate that
 * covers three host names. A test fills the table through serve, redirect and serve_slowly, points
 * its client here with connect_to and ca_file, and reads back what arrived through requests. The
 * handler records a request and copies its entry under one mutex, then answers without holding it,
 * so slow responses block neither the test nor each other. A shared stop flag lets the destructor
 * cut short responses still being sent.
 */
#include "fakes/fake_update_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "fakes/test_certificates.h"

namespace tarnwick::testing {

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold.
std::string lowercase_header(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// What one path answers. File uses body, Redirect uses location, and Slow uses declared, piece and
// delay; status applies to all three.
struct Entry {
    enum class Kind { File, Redirect, Slow };
    Kind kind = Kind::File;
    int status = 200;
    std::string body;
    std::string location;
    std::uint64_t declared = 0;
    std::size_t piece = 0;
    std::chrono::milliseconds delay{0};
};

}  // namespace

// Names are stored in lower case, so lowering the argument makes the lookup ignore case. An absent
// header gives an empty string, the same as one sent empty.
std::string FakeUpdateServer::Request::header(const std::string& name) const {
    const auto found = headers.find(lowercase_header(name));
    return found == headers.end() ? std::string() : found->second;
}

struct FakeUpdateServer::Impl {
    std::unique_ptr<TestCertificates> certificates;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    // Guards entries and requests, which the test's thread and the server's threads both use.
    mutable std::mutex mutex;
    std::map<std::string, Entry> entries;
    std::vector<Request> requests;
    // Held by shared pointer so that the content providers keep their own share of the flag.
    std::shared_ptr<std::atomic<bool>> stopping = std::make_shared<std::atomic<bool>>(false);

    void handle(const httplib::Request& request, httplib::Response& response) {
        Entry entry;
        {
            std::lock_guard lock(mutex);
            // Recorded before the lookup, so requests answered 404 are listed too. The lookup uses
            // the path without its query: "/a?x=1" finds the entry for "/a", while target keeps
            // the whole text.
            Request recorded{request.get_header_value("Host"), request.path, request.target, {}};
            for (const auto& [name, value] : request.headers) recorded.headers.emplace(lowercase_header(name), value);
            requests.push_back(std::move(recorded));
            const auto found = entries.find(request.path);
            if (found == entries.end()) {
                response.status = 404;
                response.set_content("Not found", "text/plain");
                return;
            }
            // A copy, so the response can sleep outside the lock and a later change to the table
            // does not alter it midway.
            entry = found->second;
        }
        response.status = entry.status;
        switch (entry.kind) {
            case Entry::Kind::File:
                response.set_content(entry.body, "application/octet-stream");
                break;
            case Entry::Kind::Redirect: {
                response.set_header("Location", entry.location);
                // The body follows the headers a moment later, as from a busy
                // server: a client must act on the headers alone.
                auto stop = stopping;
                // The announced length 5 is that of "Moved". The wait is at most 10 steps of 5 ms,
                // 50 ms in all, and ends early when the server is stopping.
                response.set_content_provider(
                    5, "text/plain", [stop](std::size_t, std::size_t, httplib::DataSink& sink) {
                        for (int i = 0; i < 10 && !stop->load(); ++i)
                            std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        return sink.write("Moved", 5);
                    });
                break;
            }
            case Entry::Kind::Slow: {
                auto stop = stopping;
                // Called again with a growing offset until the declared length is sent. With
                // declared 10 and piece 4 the offsets are 0, 4 and 8 and the lengths 4, 4 and 2,
                // with the delay before each piece.
                response.set_content_provider(
                    entry.declared, "application/octet-stream",
                    [entry, stop](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        // Returning false ends the response. As the flag is checked before each
                        // sleep, stopping waits for about one delay at most.
                        if (stop->load()) return false;
                        std::this_thread::sleep_for(entry.delay);
                        const std::size_t length =
                            std::min<std::uint64_t>(entry.piece, entry.declared - offset);
                        const std::string piece(length, 'M');
                        return sink.write(piece.data(), piece.size());
                    });
                break;
            }
        }
    }
};

// The certificates come first because the server loads their files when it is constructed.
FakeUpdateServer::FakeUpdateServer(const std::filesystem::path& folder) : impl_(std::make_unique<Impl>()) {
    impl_->certificates = std::make_unique<TestCertificates>(
        folder, std::vector<std::string>{UPDATE_HOST, std::string("www.") + UPDATE_HOST, OTHER_HOST});
    impl_->server = std::make_unique<httplib::SSLServer>(impl_->certificates->cert_file.c_str(),
                                                         impl_->certificates->key_file.c_str());
    if (!impl_->server->is_valid()) throw std::runtime_error("The fake update server has no certificate.");
    // The pattern matches any path, so unknown ones also reach handle, which records them and
    // answers 404 itself.
    impl_->server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        impl_->handle(request, response);
    });
    impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) throw std::runtime_error("The fake update server could not bind a port.");
    // Waiting until the server runs ensures that a later stop() takes effect and the thread can be
    // joined.
    impl_->thread = std::thread([this] { impl_->server->listen_after_bind(); });
    while (!impl_->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeUpdateServer::~FakeUpdateServer() {
    // Set before stop() so that responses in progress give up; the listening thread returns only
    // after its workers have finished.
    impl_->stopping->store(true);
    impl_->server->stop();
    impl_->thread.join();
}

int FakeUpdateServer::port() const {
    return impl_->port;
}

std::filesystem::path FakeUpdateServer::ca_file() const {
    return impl_->certificates->ca_file;
}

std::vector<std::string> FakeUpdateServer::connect_to() const {
    const std::string target = ":443:127.0.0.1:" + std::to_string(impl_->port);
    return {std::string(UPDATE_HOST) + target, std::string("www.") + UPDATE_HOST + target,
            std::string(OTHER_HOST) + target};
}

// Replaces whatever the path answered before, of any kind, from the next request on.
void FakeUpdateServer::serve(const std::string& path, std::string body, int status) {
    std::lock_guard lock(impl_->mutex);
    Entry entry;
    entry.status = status;
    entry.body = std::move(body);
    impl_->entries[path] = std::move(entry);
}

void FakeUpdateServer::redirect(const std::string& path, int status, const std::string& location) {
    std::lock_guard lock(impl_->mutex);
    Entry entry;
    entry.kind = Entry::Kind::Redirect;
    entry.status = status;
    entry.location = location;
    impl_->entries[path] = std::move(entry);
}

// The declared bytes are generated while sending, so a large size takes no matching memory. The
// status stays 200.
void FakeUpdateServer::serve_slowly(const std::string& path, std::uint64_t declared, std::size_t piece,
                                    std::chrono::milliseconds delay) {
    std::lock_guard lock(impl_->mutex);
    Entry entry;
    entry.kind = Entry::Kind::Slow;
    entry.declared = declared;
    entry.piece = piece;
    entry.delay = delay;
    impl_->entries[path] = std::move(entry);
}

// Returns a copy made under the lock, so the caller can walk it while more requests arrive.
std::vector<FakeUpdateServer::Request> FakeUpdateServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

}  // namespace tarnwick::testing
