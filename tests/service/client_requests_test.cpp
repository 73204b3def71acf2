// What the client sends for each operation and how it reads the answers.
#include "client_fixture.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::Fault;

TEST_F(ClientTest, PresetsAreRequestedOnceSortedAndNormalised) {
    // Entries come in two shapes, JSON objects and "@{Name=...; Uuid=...}" strings, and the client
    // has to turn both into the same preset type. They are deliberately out of order, and the
    // string without a Uuid has to be dropped.
    json presets = json::array({{{"preset_name", "beta"}, {"uuid", "b1"}},
                                "@{Name=Alpha legacy; Uuid=a1; IsMultitrack=True}",
                                "@{Name=No identifier}",
                                {{"preset_name", "Alpha"}, {"uuid", "a2"}}});
    // With the four entries above and the one added below this makes 102 presets, so a limit of
    // 100 cuts off the last two.
    for (int i = 0; i < 97; ++i)
        presets.push_back({{"preset_name", "zz " + std::to_string(i)}, {"uuid", "z"}});
    // This name would sort among the first three whether or not case counts: before "Alpha" when
    // case is ignored, between "Alpha legacy" and "beta" in byte order. The checks on list[0] to
    // list[2] would therefore fail if it slipped in.
    presets.push_back({{"preset_name", "aaa the 101st"}, {"uuid", "late"}});
    service.set_presets(presets);

    const auto list = make_client()->all_presets();
    ASSERT_EQ(list.size(), 99u);  // 100 sent, one without an identifier dropped
    EXPECT_EQ(list[0].preset_name, "Alpha");
    EXPECT_EQ(list[1].preset_name, "Alpha legacy");
    // The string entry holds the text "True", which has to arrive as a boolean.
    EXPECT_TRUE(list[1].is_multitrack);
    EXPECT_EQ(list[2].preset_name, "beta");

    // One request, although more presets exist than the limit lets through: the client does not
    // page on for the rest.
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/api/presets.json?limit=100&preset_type=all_presets");
    EXPECT_EQ(requests[0].header("Authorization"), std::string("Bearer ") + TEST_KEY);
    // A GET has no body, so it must not announce a content type.
    EXPECT_FALSE(requests[0].has_header("Content-Type"));
}

TEST_F(ClientTest, ListsAndAccountDefaultWhenDataIsAbsent) {
    auto client = make_client();
    service.script("GET", "productions.json", Fault::reply(200, json::object()));
    // The reply is valid JSON but has no "data" member. The client must return an empty object
    // then, not the reply itself with its status_code.
    service.script("GET", "user.json", Fault::reply(200, {{"status_code", 200}}));
    EXPECT_EQ(client->productions(100, 200), json::array());
    EXPECT_EQ(client->user(), json::object());
    // The scripted reply served one call. This second call gets the service's normal answer, which
    // also shows that the empty result was not kept.
    EXPECT_EQ(client->user()["username"], "tester");
    const auto requests = service.requests();
    EXPECT_EQ(requests[0].target, "/api/productions.json?limit=100&offset=200&minimal_data=1");
    EXPECT_EQ(requests[1].target, "/api/user.json");
}

TEST_F(ClientTest, CreateSingleWithOutputDetailsAndArtwork) {
    // The capital extension shows that the check of the image type ignores case. Only the first
    // bytes resemble a PNG, so the test also relies on the client not decoding the picture.
    const auto cover = write_file("Cover.PNG", "\x89PNG fake image");
    auto client = make_client();
    // Three of these members must not reach the service: the empty album, the title, which loses
    // to the "Episode 1" argument, and genre, which is not passed on.
    const json details = {
        {"metadata", {{"artist", "Ann"}, {"album", ""}, {"title", "Ignored"}, {"genre", "x"}}},
        {"image", cover.string()}};
    const json output = {{"format", "aac"}, {"ending", "m4a"}, {"bitrate", 128}};
    const auto record =
        client->create_single("Episode 1", "preset-9", json{{"denoise", true}}, output, details);

    const std::string uuid = record["uuid"];
    ASSERT_EQ(record["output_files"].size(), 1u);
    EXPECT_EQ(service.production(uuid)["image"], "Cover.PNG");

    // An output and an image turn one call into five requests: create, clear the outputs, add the
    // output, read the production back, upload the image. The order matters, because the later
    // paths need the uuid from the first reply and the read-back has to see the output just added.
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].method + " " + requests[0].target, "POST /api/productions.json");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    // Bodies are compared as parsed JSON, so the order of the members in the text does not matter.
    EXPECT_EQ(json::parse(requests[0].body), (json{{"metadata", {{"title", "Episode 1"}, {"artist", "Ann"}}},
                                                   {"preset", "preset-9"},
                                                   {"algorithms", {{"denoise", true}}},
                                                   {"output_files", json::array({output})}}));
    // The create body already held the output, yet the list is emptied and filled again. Whatever
    // outputs the new production started with, just the requested one is left, which the size
    // check on the returned record relies on.
    EXPECT_EQ(requests[1].method + " " + requests[1].target,
              "DELETE /api/production/" + uuid + "/output_files.json");
    EXPECT_TRUE(requests[1].body.empty());
    EXPECT_EQ(requests[2].method + " " + requests[2].target,
              "POST /api/production/" + uuid + "/output_files.json");
    // This address takes a bare array, not an object with an output_files member as in the create
    // body.
    EXPECT_EQ(json::parse(requests[2].body), json::array({output}));
    EXPECT_EQ(requests[3].method + " " + requests[3].target, "GET /api/production/" + uuid + ".json");
    EXPECT_EQ(requests[4].method + " " + requests[4].target, "POST /api/production/" + uuid + "/upload.json");
    ASSERT_EQ(requests[4].parts.size(), 1u);
    EXPECT_EQ(requests[4].parts[0].name, "image");
    EXPECT_EQ(requests[4].parts[0].filename, "Cover.PNG");
    EXPECT_EQ(requests[4].parts[0].content, "\x89PNG fake image");
    EXPECT_EQ(requests[4].parts[0].content_type, "");
}

// An empty preset, empty algorithms, no output and empty details are left out of the body instead
// of being sent as empty members. With no output to confirm and no image to upload, creation stays
// a single request.
TEST_F(ClientTest, CreateSingleMinimalSendsOnlyTheTitle) {
    auto client = make_client();
    const auto record = client->create_single("Plain", "", json::object(), std::nullopt, json::object());
    EXPECT_EQ(record["metadata"]["title"], "Plain");
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(json::parse(requests[0].body), (json{{"metadata", {{"title", "Plain"}}}}));
}

TEST_F(ClientTest, CoverImageIsCheckedBeforeAnythingIsSent) {
    // Each image breaks one condition: cover.gif exists but has the wrong type, missing.jpg has a
    // permitted extension but is not written anywhere. Both must give the same message.
    write_file("cover.gif", "GIF89a");
    auto client = make_client();
    for (const auto& image :
         std::vector<std::string>{(dir / "cover.gif").string(), (dir / "missing.jpg").string()}) {
        EXPECT_EQ(error_of([&] {
                      client->create_single("T", "", json::object(), std::nullopt, json{{"image", image}});
                  }),
                  "Choose an existing JPEG or PNG cover image before processing.");
    }
    // The order is what counts here. If the image were checked after the create request, a bad
    // path would leave a production without its cover on the service.
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(ClientTest, CreateMultiSendsTracksInOrder) {
    auto client = make_client();
    // These files do not exist on disk. Creating the production sends just their description; the
    // contents are read later by upload_multi. The second track differs in having no fifth value
    // and algorithms of its own.
    const std::vector<Track> tracks = {
        {dir / "host.wav", "host", "foreground", "", 0, json::object()},
        {dir / "bed.wav", "bed", "ducking", "soft", std::nullopt, json{{"compressor", "hard"}}},
    };
    client->create_multi("Show", "p1", tracks, json::object(), std::nullopt);
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    const json body = json::parse(requests[0].body);
    // The expected tracks come from to_json itself, so this proves their order and place in the
    // body but not what to_json writes. The literal check below covers one of its values. Empty
    // algorithms and a missing output again leave no member behind.
    EXPECT_EQ(body, (json{{"metadata", {{"title", "Show"}}},
                          {"is_multitrack", true},
                          {"multi_input_files", json::array({tracks[0].to_json(), tracks[1].to_json()})},
                          {"preset", "p1"}}));
    EXPECT_EQ(body["multi_input_files"][1]["algorithms"]["compressor"], "hard");
}

TEST_F(ClientTest, OutputConfirmation) {
    struct Case {
        json requested;
        json listed;  // the production's output_files as read back
        // Empty when the listing is accepted, matching what error_of returns if nothing is thrown.
        std::string error;
    };
    // Also expected when the list is empty or holds a second entry next to the right one, so
    // exactly one output has to be listed.
    const std::string format_error =
        "Auphonic did not confirm the selected output format. Processing has not started.";
    const std::string bitrate_error =
        "Auphonic did not confirm the selected bitrate. Processing has not started.";
    const std::string type_error =
        "Auphonic did not confirm the selected output file type. Processing has not started.";
    // The accepted cases show how loose the comparison is. A bitrate of 320 matches the number and
    // the text "320", but a missing bitrate fails. The ending m4a is confirmed by an "ending"
    // member or, without one, by a file name such as x.m4a; x.mp4 fails.
    const std::vector<Case> cases = {
        {{{"format", "mp3"}, {"bitrate", 320}}, json::array({{{"format", "mp3"}, {"bitrate", "320"}}}), ""},
        {{{"format", "mp3"}, {"bitrate", 320}}, json::array({{{"format", "mp3"}, {"bitrate", 320}}}), ""},
        {{{"format", "mp3"}, {"bitrate", 320}},
         json::array({{{"format", "mp3"}, {"bitrate", 192}}}),
         bitrate_error},
        {{{"format", "mp3"}, {"bitrate", 320}}, json::array({{{"format", "mp3"}}}), bitrate_error},
        {{{"format", "aac"}, {"ending", "m4a"}}, json::array({{{"format", "aac"}, {"ending", "m4a"}}}), ""},
        {{{"format", "aac"}, {"ending", "m4a"}},
         json::array({{{"format", "aac"}, {"filename", "x.m4a"}}}),
         ""},
        {{{"format", "aac"}, {"ending", "m4a"}},
         json::array({{{"format", "aac"}, {"filename", "x.mp4"}}}),
         type_error},
        {{{"format", "flac"}}, json::array({{{"format", "mp3"}}}), format_error},
        {{{"format", "flac"}}, json::array({{{"format", "flac"}}, {{"format", "mp3"}}}), format_error},
        {{{"format", "flac"}}, json::array(), format_error},
    };
    auto client = make_client();
    for (const auto& c : cases) {
        // The read-back is answered with the listing of this case.
        const json created = client->create_single("T", "", json::object(), std::nullopt);
        // The uuid has to be known before the call under test, because the read-back is scripted
        // by its path. So a production is created first, without an output and thus without a
        // read-back, and its record is then replayed as the answer to the second create.
        const std::string uuid = created["uuid"];
        service.script("POST", "productions.json", Fault::reply(200, {{"data", created}}));
        service.script("GET", "production/" + uuid + ".json",
                       Fault::reply(200, {{"data", {{"uuid", uuid}, {"output_files", c.listed}}}}));
        // Create and read-back are scripted, while the clearing and adding of outputs in between
        // reach the real production in the local service. That is why it has to exist there.
        EXPECT_EQ(error_of([&] { client->create_single("T", "", json::object(), c.requested); }), c.error)
            << c.requested.dump() << " vs " << c.listed.dump();
        EXPECT_TRUE(service.has_production(uuid)) << "a production that is not confirmed stays";
    }
}

TEST_F(ClientTest, EnsureOutputFileAddsMp3OnlyWhenNoneListed) {
    auto client = make_client();
    const std::string uuid = client->create_single("T", "", json::object(), std::nullopt)["uuid"];
    // Without a record the client reads the production first, finds no output and adds an mp3 at
    // 320. The result says whether something was added. requests[0] is the creation, so the checks
    // start at index 1.
    EXPECT_TRUE(client->ensure_output_file(uuid));
    const auto requests = service.requests();
    EXPECT_EQ(requests[1].method + " " + requests[1].target, "GET /api/production/" + uuid + ".json");
    EXPECT_EQ(requests[2].method + " " + requests[2].target, "POST /api/production/" + uuid + ".json");
    EXPECT_EQ(json::parse(requests[2].body),
              (json{{"output_files", {{{"format", "mp3"}, {"bitrate", 320}}}}}));

    service.clear_requests();
    EXPECT_FALSE(client->ensure_output_file(uuid));  // now listed
    // service.production looks into the local service directly and is not recorded as a request,
    // so the count below covers client traffic alone.
    EXPECT_FALSE(client->ensure_output_file(uuid, service.production(uuid)));
    EXPECT_EQ(service.requests().size(), 1u) << "a given record with output_files is not read again";
    // A given record with an empty list is trusted, too.
    service.clear_requests();
    EXPECT_TRUE(client->ensure_output_file(uuid, json{{"output_files", json::array()}}));
    // This one request is the POST that adds the output. The service lists an mp3 by now, but the
    // client goes by the empty list it was given and does not look.
    EXPECT_EQ(service.requests().size(), 1u);
}

// A start the service accepts returns nothing. After a refusal the client reads the production and
// decides from its record: return it because processing is under way or over, explain what is
// missing, or pass on the refusal as it was.
TEST_F(ClientTest, StartOrConfirm) {
    auto client = make_client();
    const std::string uuid = client->create_single("T", "", json::object(), std::nullopt)["uuid"];
    const std::string refused =
        "Auphonic rejected the request at production/" + uuid + "/start.json: Production is incomplete.";
    // Nothing uploaded, no outputs: the service refuses and the record explains why.
    EXPECT_EQ(error_of([&] { client->start_or_confirm(uuid); }),
              "Auphonic created the production but still reports it as incomplete. It is missing an uploaded "
              "input file and an output format. Review the selected file and Output settings, then retry. "
              "Auphonic's start response was: " +
                  refused);

    struct Case {
        json record;
        std::string error;  // empty: the record is returned
    };
    // The text can overrule the number: status 9 is returned with " Waiting " but counts as
    // incomplete with "Incomplete". The missing parts are named from input_file and output_files,
    // with a general phrase if both are present, as for status 0 here. A record that is neither
    // incomplete nor returned, such as status 11, gives the plain refusal.
    const std::vector<Case> cases = {
        {{{"status", 9}, {"status_string", " Waiting "}}, ""},
        {{{"status", 3}}, ""},
        {{{"status", 0}, {"input_file", "a.wav"}, {"output_files", {{{"format", "mp3"}}}}},
         "Auphonic created the production but still reports it as incomplete. It is missing required "
         "production "
         "data. Review the selected file and Output settings, then retry. Auphonic's start response was: " +
             refused},
        {{{"status", 9}, {"status_string", "Incomplete"}, {"input_file", "a.wav"}},
         "Auphonic created the production but still reports it as incomplete. It is missing an output "
         "format. "
         "Review the selected file and Output settings, then retry. Auphonic's start response was: " +
             refused},
        {{{"status", 2}, {"status_string", "Error"}}, ""},
        {{{"status", 11}, {"status_string", "Production Outdated"}}, refused},
    };
    for (const auto& c : cases) {
        // Just the read is scripted. The start request is refused by the service itself each time,
        // since the production still has no input and no output.
        service.script("GET", "production/" + uuid + ".json", Fault::reply(200, {{"data", c.record}}));
        std::optional<ProductionRecord> result;
        EXPECT_EQ(error_of([&] { result = client->start_or_confirm(uuid); }), c.error) << c.record.dump();
        if (c.error.empty()) {
            // The record comes back as it was read; the spaces around "Waiting" are ignored for
            // the decision but not removed.
            EXPECT_EQ(result, c.record);
        }
    }

    // A start that works returns nothing, and the body-less POST has no content type.
    service.set_production(uuid, json{{"uuid", uuid},
                                      {"status", 9},
                                      {"input_file", "a.wav"},
                                      {"output_files", {{{"format", "mp3"}}}},
                                      {"metadata", json::object()}});
    service.clear_requests();
    EXPECT_FALSE(client->start_or_confirm(uuid));
    const auto requests = service.requests();
    // One request means that a successful start is not followed by a read of the production.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].has_header("Content-Type"));
    EXPECT_TRUE(requests[0].body.empty());
}

TEST_F(ClientTest, PresetManagement) {
    service.set_presets(
        json::array({{{"preset_name", "Old"}, {"uuid", "p1"}, {"algorithms", {{"denoise", true}}}}}));
    auto client = make_client();
    // An empty track list is not the same as none: passing one makes a multitrack preset with an
    // empty multi_input_files, as the first body below shows.
    const json created = client->create_preset("Multi", json{{"leveler", true}}, json{{"format", "wav"}},
                                               std::vector<Track>{});
    EXPECT_FALSE(created["uuid"].get<std::string>().empty());
    const json updated = client->update_preset("p1", "New", json{{"dehum", 50}}, json{{"format", "flac"}});
    EXPECT_EQ(updated["preset_name"], "New");
    // Settings are merged and outputs replaced. The old denoise stays beside the new dehum,
    // whereas the output list is cleared first and then holds just flac. This is why the update
    // takes four requests.
    EXPECT_EQ(service.preset("p1")["algorithms"], (json{{"denoise", true}, {"dehum", 50}}));
    EXPECT_EQ(service.preset("p1")["output_files"], json::array({{{"format", "flac"}}}));
    client->delete_preset("p1");
    EXPECT_TRUE(service.preset("p1").is_null());

    const auto requests = service.requests();
    std::vector<std::string> sent;
    for (const auto& r : requests) sent.push_back(r.method + " " + r.target);
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "POST /api/presets.json", "POST /api/preset/p1.json",
                        "POST /api/preset/p1/algorithms.json", "DELETE /api/preset/p1/output_files.json",
                        "POST /api/preset/p1/output_files.json", "DELETE /api/preset/p1.json"}));
    EXPECT_EQ(json::parse(requests[0].body), (json{{"preset_name", "Multi"},
                                                   {"algorithms", {{"leveler", true}}},
                                                   {"output_files", {{{"format", "wav"}}}},
                                                   {"is_multitrack", true},
                                                   {"multi_input_files", json::array()}}));
    EXPECT_EQ(json::parse(requests[1].body), (json{{"preset_name", "New"}}));
    // Just the changed setting is sent; keeping denoise is left to the service.
    EXPECT_EQ(json::parse(requests[2].body), (json{{"dehum", 50}}));

    // Empty settings and no output: the rename alone.
    service.set_presets(json::array({{{"preset_name", "X"}, {"uuid", "p2"}}}));
    service.clear_requests();
    // Empty settings must not be posted, and a missing output must not clear the existing list, so
    // the algorithms and output_files requests are both skipped.
    client->update_preset("p2", "Y", json::object(), std::nullopt);
    EXPECT_EQ(service.requests().size(), 1u);
}

TEST_F(ClientTest, UuidFromTheServiceCannotChangeThePath) {
    auto client = make_client();
    // Put into the path as it is, this value would give /api/production/../user.json, which
    // resolves to /api/user.json and would return the account as if it were a production.
    EXPECT_NE(error_of([&] { client->production("../user"); }), "");
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The slash is escaped as %2F, so the value stays one path segment below production/. The
    // request is still sent, and the error comes from the service's answer.
    EXPECT_EQ(requests[0].target, "/api/production/..%2Fuser.json");
}

}  // namespace
}  // namespace tarnwick
