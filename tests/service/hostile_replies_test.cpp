// Broken and hostile replies from the service: each ends as an AuphonicError
// with a readable message, never as a crash, a hang or a false success.
#include <gmock/gmock.h>

#include <algorithm>

#include "client_fixture.h"
#include "runs/production_runner.h"
#include "service/api_key_text.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::Fault;

// Builds the JSON as text, so no deep value has to exist in the test itself. nested("data", 2)
// gives {"data":[[]]}, so the nesting is one level more than depth, counting the outer object.
std::string nested(const std::string& member, std::size_t depth) {
    return "{\"" + member + "\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// Each case scripts one fault, runs one client action against it and compares the whole error
// text. The same client then loads the account, which shows that the fault did not spoil it for
// later requests.
TEST_F(ClientTest, HostileRepliesEndAsReadableErrors) {
    const auto recording = write_file("rec.wav", std::string(3000, 'r'));
    struct Case {
        const char* what;
        std::string method;
        std::string path;
        Fault fault;
        std::function<void(AuphonicClient&)> action;
        std::string message;
        // A count of one also proves that nothing was retried or followed. The redirect that
        // answers the upload points back at this same service, so following it would show up here
        // as a second request.
        std::size_t requests;  // how many requests reach the service
    };
    auto user = [](AuphonicClient& client) { client.user(); };
    auto presets = [](AuphonicClient& client) { client.all_presets(); };
    // Shared by the plain HTTP redirect and the two replies without a usable uuid. Those two
    // arrive with status 200, so only a check of the content can turn them into an error.
    auto create_mp3 = [](AuphonicClient& client) {
        client.create_single("Show", "", json::object(), json{{"format", "mp3"}, {"bitrate", 128}});
    };
    const std::vector<Case> cases = {
        {"deep data", "GET", "presets.json", Fault::raw(200, nested("data", 40000), "application/json"),
         presets,
         "Auphonic returned an unreadable response at presets.json?limit=100&preset_type=all_presets.", 1},
        {"deep error message", "GET", "user.json",
         Fault::raw(400, nested("error_message", 100000), "application/json"), user,
         "Auphonic returned an unreadable response at user.json.", 1},
        {"oversize body", "GET", "user.json", Fault::flood(10ull << 30), user,
         "Auphonic returned an unreadable response at user.json: The reply is larger than 32 MiB.", 1},
        {"redirect answering an upload", "POST", "production/u1/upload.json",
         Fault::redirect(307, service.api_base() + "/production/u1/upload.json"),
         [&recording](AuphonicClient& client) {
             // The action runs later, in the loop below. It holds the recording's path by
             // reference, which works because the path is declared before the cases and outlives
             // them.
             client.upload_single("u1", recording, [](const std::string&) {});
         },
         "Auphonic did not accept the request at production/u1/upload.json: it answered 307 Temporary "
         "Redirect.",
         1},
        {"redirect to plain HTTP", "POST", "productions.json",
         Fault::redirect(307, service.http_origin() + "/api/productions.json"), create_mp3,
         "Could not create the production: The reply redirected the request away from the "
         "service's secure address, so it was not followed.",
         1},
        {"redirect to another host", "GET", "user.json",
         Fault::redirect(302, "https://localhost:" + std::to_string(service.port()) + "/api/user.json"), user,
         "Could not load the account information: The reply redirected the request away from the service's "
         "secure "
         "address, so it was not followed.",
         1},
        {"missing uuid", "POST", "productions.json", Fault::reply(200, {{"data", {{"status", 9}}}}),
         create_mp3, "Auphonic did not return an identifier for the new production.", 1},
        {"null uuid", "POST", "productions.json", Fault::reply(200, {{"data", {{"uuid", nullptr}}}}),
         create_mp3, "Auphonic did not return an identifier for the new production.", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The account request at the end of each round is recorded as well. Without clearing, the
        // second case would count three requests instead of one.
        service.clear_requests();
        // Several cases put their fault on GET user.json, the very request the last check of the
        // round repeats. They rely on the scripted fault being used up by the first request.
        service.script(c.method, c.path, c.fault);
        auto client = make_client();
        EXPECT_EQ(error_of([&] { c.action(*client); }), c.message);
        EXPECT_EQ(service.requests().size(), c.requests);
        // The connection is still usable afterwards.
        EXPECT_EQ(client->user()["username"], "tester");
    }
}

// Drives process_one through create, upload and a status reply that reports failure. The
// error_message there is an object instead of text, and the run must still end with a message that
// shows it, as JSON.
TEST_F(ClientTest, AFailedProductionWithANonTextErrorEndsTheRun) {
    auto client = make_client();
    const auto recording = write_file("rec.wav", std::string(3000, 'r'));
    std::string uuid;
    CancelFlag cancel;
    std::vector<std::string> messages;
    auto create = [&] {
        auto record =
            client->create_single("Show", "", json::object(), json{{"format", "mp3"}, {"bitrate", 128}});
        // Stored outside the lambda because the status reply needs the identifier twice, once in
        // its data and once in its path.
        uuid = record["uuid"];
        Fault failed = Fault::reply(200, {{"data",
                                           {{"uuid", uuid},
                                            {"status", 2},
                                            {"status_string", "Error "},
                                            {"error_message", {{"code", 5}}}}}});
        failed.times = -1;
        // Can be scripted only now, since the path contains an identifier that exists only after
        // creation. It must be in place before create returns, so that the status requests that
        // follow meet it.
        service.script("GET", "production/" + uuid + ".json", failed);
        return record;
    };
    auto upload = [&](const std::string& id, const ProgressCallback& progress) {
        client->upload_single(id, recording, progress);
    };
    const std::string message = error_of([&] {
        process_one(
            *client, create, upload, cancel, [&](const std::string& m) { messages.push_back(m); },
            dir / "outputs", true, 1ms);
    });
    EXPECT_EQ(message, R"(Production failed with status Error: {"code":5}.)");
    // The service's text is "Error " with a trailing space. The progress message keeps that space
    // before the full stop, while the final error above has it trimmed. A count of one means that
    // the status was announced a single time.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Auphonic status: Error ."), 1);
}

// Three long inputs go through the preset reader, and two presets must come out. The object in the
// middle has no identifier and is dropped, even though its title contains ";Name=".
TEST_F(ClientTest, LongLegacyPresetTextIsReadWithoutRecursion) {
    const std::string long_name(50000, 'a');
    std::string hidden_text(120000, 'x');
    // Six characters replace six, so the text stays 120000 long with the marker in its middle.
    hidden_text.replace(60000, 6, ";Name=");
    service.set_presets(json::array({"@{Name=" + long_name + "; Uuid=u; IsMultitrack=True}",
                                     {{"title", hidden_text}, {"Name", "no identifier"}},
                                     std::string(200000, ';') + "Name=n;Uuid=v"}));
    const auto presets = make_client()->all_presets();
    // An assertion that stops the test, because the lines below index both entries.
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].preset_name, long_name);
    EXPECT_EQ(presets[0].uuid, "u");
    EXPECT_TRUE(presets[0].is_multitrack);
    EXPECT_EQ(presets[1].preset_name, "n");
    EXPECT_EQ(presets[1].uuid, "v");
}

// The constructor itself must refuse the key, before a request can carry it. The tab and the
// accented letter contain no line break, so the rule is wider than a ban on CR and LF.
TEST_F(ClientTest, AKeyThatCouldInjectHeadersIsRefused) {
    for (const std::string key : {"abc\r\nX-Injected: yes", "abc\ndef", "tab\there", "caf\xc3\xa9"}) {
        EXPECT_EQ(error_of([&] {
                      AuphonicClient(key, 5, ServiceEndpoint{service.api_base(), service.ca_file().string()});
                  }),
                  INVALID_SAVED_API_KEY_MESSAGE);
    }
    EXPECT_TRUE(service.requests().empty());
}

// The address is passed with a raw space, which would otherwise split the request line. The
// service must see %20 in its place, and the saved file must have the full 5000 bytes.
TEST_F(ClientTest, DownloadUrlsWithSpacesArePercentEncoded) {
    const std::string uuid = service.add_done_production("Spaces", "my show.mp3", 5000);
    auto client = make_client();
    const std::string url = service.https_origin() + "/download/" + uuid + "/my show.mp3";
    client->download(url, dir / "saved.mp3");
    EXPECT_EQ(std::filesystem::file_size(dir / "saved.mp3"), 5000u);
    ASSERT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(service.requests()[0].target, "/download/" + uuid + "/my%20show.mp3");
}

}  // namespace
}  // namespace tarnwick
