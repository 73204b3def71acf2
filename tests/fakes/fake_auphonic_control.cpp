/*
 * Runs a plain-HTTP server on a thread of its own and turns requests into calls on the service it
 * was given. The constructor registers the routes, binds a port and returns once the server is
 * running, so the origin can be used at once. Orders that change the service share one wrapper,
 * which parses the body and maps exceptions to status 400; the reading routes build their answers
 * from what the service returns. The handlers keep a reference to the service and run on the
 * server's threads, relying on its own locking.
 */
#include "fakes/fake_auphonic_control.h"

#include <httplib.h>

#include <stdexcept>
#include <thread>

namespace tarnwick::testing {

namespace {

using nlohmann::json;

// Missing members read with at() and mistyped ones throw, and the order wrapper turns that into a
// 400. This runs before script() is entered, so a bad order leaves nothing scripted.
Fault fault_of(const json& order) {
    const std::string kind = order.at("kind");
    Fault fault;
    if (kind == "close") {
        fault = Fault::close_after(order.value("after_bytes", std::uint64_t{0}));
    } else if (kind == "reset") {
        fault = Fault::reset_after(order.value("after_bytes", std::uint64_t{0}));
    } else if (kind == "reply") {
        fault = Fault::reply(order.at("status"), order.value("body", json::object()));
    } else {
        throw std::invalid_argument("unknown fault kind " + kind);
    }
    // Applies to each kind: without "times" the fault hits one request, and -1 makes it hit every
    // matching one.
    return fault.repeated(order.value("times", 1));
}

// Upload parts are reduced to their sizes: a request with parts of 10 and 2000 bytes lists
// "parts": [10, 2000], and one without parts an empty array.
json requests_of(const FakeAuphonic& service) {
    json listed = json::array();
    for (const auto& request : service.requests()) {
        json sizes = json::array();
        for (const auto& part : request.parts) sizes.push_back(part.size);
        listed.push_back({{"method", request.method},
                          {"path", request.path},
                          {"range", request.header("Range")},
                          {"parts", sizes}});
    }
    return listed;
}

}  // namespace

struct FakeAuphonicControl::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

FakeAuphonicControl::FakeAuphonicControl(FakeAuphonic& service) : impl_(std::make_unique<Impl>()) {
    auto& server = impl_->server;
    // Each order's body is JSON; a missing or mistyped member is a 400.
    auto order = [](auto action) {
        // The action is captured by value because the returned handler outlives this call.
        return [action](const httplib::Request& req, httplib::Response& res) {
            try {
                // An empty body counts as {}, so /clear-requests can be posted without one; orders
                // that need a member still fail in at().
                action(json::parse(req.body.empty() ? "{}" : req.body));
                res.set_content("{}", "application/json");
            } catch (const std::exception& error) {
                res.status = 400;
                res.set_content(error.what(), "text/plain");
            }
        };
    };
    server.Post("/script", order([&service](const json& body) {
                    service.script(body.at("method"), body.at("path"), fault_of(body));
                }));
    server.Post("/reset-handshakes",
                order([&service](const json& body) { service.reset_handshakes(body.at("count")); }));
    server.Post("/refuse-ranges",
                order([&service](const json& body) { service.refuse_ranges(body.at("refuse")); }));
    server.Post("/output-size",
                order([&service](const json& body) { service.set_output_size(body.at("size")); }));
    // Does not use the order wrapper because its answer is the new production's record, not {}.
    server.Post("/done-production", [&service](const httplib::Request& req, httplib::Response& res) {
        try {
            const json body = json::parse(req.body);
            const std::string uuid =
                service.add_done_production(body.at("title"), body.at("filename"), body.at("size"));
            res.set_content(service.production(uuid).dump(), "application/json");
        } catch (const std::exception& error) {
            res.status = 400;
            res.set_content(error.what(), "text/plain");
        }
    });
    server.Post("/clear-requests", order([&service](const json&) { service.clear_requests(); }));
    server.Get("/requests", [&service](const httplib::Request&, httplib::Response& res) {
        res.set_content(requests_of(service).dump(), "application/json");
    });
    server.Get("/productions", [&service](const httplib::Request&, httplib::Response& res) {
        res.set_content(json(service.production_uuids()).dump(), "application/json");
    });
    // A missing or non-numeric size makes stoull throw, which becomes a 400.
    server.Get("/pattern", [](const httplib::Request& req, httplib::Response& res) {
        try {
            res.set_content(FakeAuphonic::pattern_content(req.get_param_value("name"),
                                                          std::stoull(req.get_param_value("size"))),
                            "application/octet-stream");
        } catch (const std::exception& error) {
            res.status = 400;
            res.set_content(error.what(), "text/plain");
        }
    });
    // Binding happens before the thread starts, so the port is known and a failure can be thrown
    // to the caller.
    impl_->port = server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) throw std::runtime_error("The service's control could not bind a port.");
    // listen_after_bind blocks until stop(). The wait that follows matters for the destructor too:
    // stop() has no effect on a server that is not yet running, and join() would then hang.
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// stop() must come first, as it is what lets the thread's listen call return.
FakeAuphonicControl::~FakeAuphonicControl() {
    impl_->server.stop();
    impl_->thread.join();
}

std::string FakeAuphonicControl::origin() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

}  // namespace tarnwick::testing
