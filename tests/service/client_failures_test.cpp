// Every failure of an API call, produced through the real HTTP stack.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "client_fixture.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::Fault;

// Fixes which text explains a failure: `form_errors` first, then a non-empty `error_message`, then
// the name of the HTTP status. A body that is not a JSON object counts as unreadable whatever its
// status, so the 200 and 502 pages give the same message.
TEST_F(ClientTest, RepliesThatFail) {
    struct Case {
        Fault fault;
        std::string message;
    };
    // In the first case the error text wins over status 200 and over the `data` beside it. In the
    // second, an empty `error_message` counts as absent, so 404 yields "Not Found". Form errors
    // are joined with ", " within a field and "; " between fields, so `[1, 2]` under "zeta"
    // becomes "zeta: 1, 2".
    const std::vector<Case> cases = {
        {Fault::reply(200, {{"error_message", "Credits exhausted."}, {"data", {{"username", "x"}}}}),
         "Auphonic rejected the request at user.json: Credits exhausted."},
        {Fault::reply(404, {{"error_message", ""}}), "Auphonic rejected the request at user.json: Not Found"},
        {Fault::reply(503, json::object()),
         "Auphonic rejected the request at user.json: Service Unavailable"},
        // Raw text, so that the members arrive in this order.
        {Fault::raw(200,
                    R"({"form_errors": {"title": ["Too long.", "Bad characters."], "bitrate": "Invalid."}})",
                    "application/json"),
         "Auphonic rejected the request at user.json: title: Too long., Bad characters.; bitrate: Invalid."},
        {Fault::raw(400, R"({"form_errors": {"zeta": [1, 2], "alpha": "x"}, "error_message": "ignored"})",
                    "application/json"),
         "Auphonic rejected the request at user.json: zeta: 1, 2; alpha: x"},
        {Fault::raw(200, "<html><body>Maintenance</body></html>", "text/html"),
         "Auphonic returned an unreadable response at user.json."},
        {Fault::raw(502, "<html><body>Bad gateway</body></html>", "text/html"),
         "Auphonic returned an unreadable response at user.json."},
        {Fault::raw(200, "[1, 2, 3]", "application/json"),
         "Auphonic returned an unreadable response at user.json."},
        {Fault::raw(200, "", "application/json"), "Auphonic returned an unreadable response at user.json."},
    };
    // One client goes through all the cases, so a failed call must leave it fit for the next.
    auto client = make_client();
    for (const auto& c : cases) {
        service.script("GET", "user.json", c.fault);
        EXPECT_EQ(error_of([&] { client->user(); }), c.message);
    }
}

TEST_F(ClientTest, FormErrorsKeepTheServiceOrder) {
    // `ordered_json` keeps members as they arrive, whereas plain `json` would sort "b" before "z".
    // Strings are shown without quotes and other values as compact JSON, so 3 stays 3 and the
    // object becomes {"k":1}.
    const nlohmann::ordered_json reply = nlohmann::ordered_json::parse(
        R"({"form_errors": {"z": ["a", 3], "b": {"k": 1}}, "error_message": "e"})");
    EXPECT_EQ(AuphonicClient::error_text(reply, "Fallback"), R"(z: a, 3; b: {"k":1})");
    // An empty `form_errors` object counts as no form errors, so `error_message` is used.
    EXPECT_EQ(AuphonicClient::error_text(
                  nlohmann::ordered_json::parse(R"({"form_errors": {}, "error_message": "e"})"), "Fallback"),
              "e");
    EXPECT_EQ(AuphonicClient::error_text(nlohmann::ordered_json::object(), "Fallback"), "Fallback");
}

TEST_F(ClientTest, NetworkFailuresNameThePath) {
    // A port that accepted once and is closed now refuses connections.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialising leaves the port at 0, which lets the system pick a free one; `getsockname`
    // then reads back which it was. The port is in network byte order, hence `ntohs` when the URL
    // is built.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    AuphonicClient closed(TEST_KEY, 5,
                          {"https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/api",
                           service.ca_file().string()});
    const std::string refused = error_of([&] { closed.user(); });
    EXPECT_EQ(refused, "Could not load the account information: Auphonic could not be reached.");

    // A server whose certificate the system store does not trust.
    AuphonicClient untrusted(TEST_KEY, 5, {service.api_base(), ""});
    const std::string tls = error_of([&] { untrusted.all_presets(); });
    // Only the start is compared, because the rest describes the TLS failure in words that may
    // vary.
    EXPECT_EQ(tls.rfind("Could not load the presets: ", 0), 0u) << tls;
    // No address, no query string.
    EXPECT_EQ(tls.find("presets.json"), std::string::npos) << tls;
    // Neither client got a request through: one had no server to talk to, and the other stopped
    // during the TLS handshake, before any HTTP was sent.
    EXPECT_TRUE(service.requests().empty());

    // The key must not appear in a message, since these texts are meant to be shown.
    for (const auto& message : {refused, tls}) EXPECT_EQ(message.find(TEST_KEY), std::string::npos);
}

TEST_F(ClientTest, StalledReplyTimesOutButNothingIsRetried) {
    // The stall has to outlast the client's timeout of 1 by a clear margin. The limit of 3800 ms
    // below is shorter than the 4 s stall, so a client that waited for the reply would fail the
    // test.
    service.script("GET", "user.json", Fault::stall(4s));
    auto client = make_client(1);
    const auto started = std::chrono::steady_clock::now();
    const std::string message = error_of([&] { client->user(); });
    EXPECT_EQ(message, "Could not load the account information: Auphonic could not be reached.");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3800ms);
    // A second attempt would appear here as another request.
    EXPECT_EQ(service.requests().size(), 1u);
}

TEST_F(ClientTest, RedirectsAreFollowedOnlyWithinTheApiHost) {
    auto client = make_client();
    // Same host: followed, and the key goes along.
    service.script("GET", "user.json", Fault::redirect(302, service.api_base() + "/moved/user.json"));
    // The new path has its own reply, so the user name "moved" proves that the redirect was
    // followed to its target.
    service.script("GET", "moved/user.json", Fault::reply(200, {{"data", {{"username", "moved"}}}}));
    EXPECT_EQ(client->user()["username"], "moved");
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("Authorization"), std::string("Bearer ") + TEST_KEY);

    // Another host name for the same server, or plain HTTP: not followed at all.
    const std::string refused =
        "Could not load the account information: The reply redirected the request away from the service's "
        "secure "
        "address, so it was not followed.";
    for (const std::string& target :
         {"https://localhost:" + std::to_string(service.port()) + "/api/user.json",
          service.http_origin() + "/api/user.json"}) {
        // Forgets the requests of earlier rounds, so the count of 1 below means the original
        // request alone and none to the redirect's target.
        service.clear_requests();
        service.script("GET", "user.json", Fault::redirect(307, target));
        EXPECT_EQ(error_of([&] { client->user(); }), refused) << target;
        EXPECT_EQ(service.requests().size(), 1u) << target;
    }

    // A loop ends as a network failure.
    testing::Fault loop = Fault::redirect(302, service.api_base() + "/user.json");
    // The path redirects to itself, and -1 keeps the fault in force for every request, so the
    // client runs into its own limit of 10 redirects.
    loop.times = -1;
    service.script("GET", "user.json", loop);
    EXPECT_EQ(error_of([&] { client->user(); }),
              "Could not load the account information: Too many redirects (more than 10).");
}

TEST_F(ClientTest, OneConnectionServesManyRequests) {
    auto client = make_client();
    for (int i = 0; i < 4; ++i) client->user();
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 4u);
    // `remote_port` is the client's end of the connection. A new connection would normally come
    // from another port, so four equal ports show that the first one was kept open and reused.
    for (const auto& request : requests) EXPECT_EQ(request.remote_port, requests[0].remote_port);
}

}  // namespace
}  // namespace tarnwick
