// Uploads, downloads and a production's whole life against the local service.
#include <mutex>

#include "client_fixture.h"
#include "support/files.h"
#include "support/message_recorder.h"
namespace tarnwick {
namespace {

using testing::read_file;
using namespace std::chrono_literals;
using nlohmann::json;
using testing::Fault;

using Messages = testing::MessageRecorder;

// The steps build on each other: a start is refused until the production has both an output format
// and an uploaded input, so ensure_output_file and upload_single come before start_or_confirm. The
// download address is taken from the finished record.
TEST_F(ClientTest, ProductionLifeCycleFromCreateToDownload) {
    // 307,207 bytes, an odd size, so a transfer in round blocks has to handle a shorter last one.
    const std::string audio(300 * 1024 + 7, 'a');
    const auto input = write_file("My take.wav", audio);
    auto client = make_client();
    Messages messages;
    const json record = client->create_single("Life", "", json::object(), std::nullopt);
    const std::string uuid = record["uuid"];
    EXPECT_TRUE(client->ensure_output_file(uuid, record));
    client->upload_single(uuid, input, messages.callback());
    // A quick upload gives the opening message alone. Further ones come at intervals, if the
    // transfer or the reply takes long enough.
    EXPECT_EQ(messages.snapshot(), (std::vector<std::string>{"Uploading My take.wav."}));
    EXPECT_FALSE(client->start_or_confirm(uuid));

    json polled = json::object();
    // At most five reads without a pause, so a production that does not finish fails the next
    // check instead of hanging the test.
    for (int i = 0; i < 5 && polled.value("status", 0) != 3; ++i) polled = client->production(uuid);
    ASSERT_EQ(polled["status"], 3);
    ASSERT_EQ(polled["output_files"].size(), 1u);
    const json file = polled["output_files"][0];
    const auto destination = dir / file["filename"].get<std::string>();
    client->download(file["download_url"], destination);
    EXPECT_EQ(read_file(destination), testing::FakeAuphonic::pattern_content(file["filename"], 1000));

    const auto requests = service.requests();
    // The upload is looked up by its path because its position depends on how many requests the
    // earlier steps made.
    const auto upload = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
        return r.path.find("/upload.json") != std::string::npos;
    });
    ASSERT_NE(upload, requests.end());
    ASSERT_EQ(upload->parts.size(), 1u);
    EXPECT_EQ(upload->parts[0].name, "input_file");
    EXPECT_EQ(upload->parts[0].filename, "My take.wav");
    EXPECT_EQ(upload->parts[0].content_type, "");
    EXPECT_EQ(upload->parts[0].size, audio.size());
    EXPECT_EQ(upload->parts[0].content, audio);
    // The boundary text is chosen per request, so just the part before it can be compared.
    EXPECT_EQ(upload->header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    // The total must exceed the audio's 307,207 bytes, since boundaries and part headers are
    // counted too.
    EXPECT_GT(std::stoull(upload->header("Content-Length")), audio.size());
    // The download went to the API host over HTTPS, so it carried the key.
    EXPECT_EQ(requests.back().header("Authorization"), std::string("Bearer ") + TEST_KEY);
    // Deleted after the requests were copied, so requests.back() above is still the download.
    client->delete_production(uuid);
    EXPECT_FALSE(service.has_production(uuid));
}

TEST_F(ClientTest, MultitrackUploadSendsEveryTrackAsItsOwnField) {
    auto client = make_client();
    std::vector<Track> tracks;
    for (const std::string id : {"host", "guest", "music"}) {
        tracks.push_back({write_file(id + ".flac", id + " audio"), id, "", "", std::nullopt, json::object()});
    }
    const std::string uuid = client->create_multi("Talk", "", tracks, json::object(), std::nullopt)["uuid"];
    Messages messages;
    // All tracks travel in one request, hence one message for three files. Each field is named
    // after the track's identifier, the same one that was sent when the production was created.
    client->upload_multi(uuid, tracks, messages.callback());
    EXPECT_EQ(messages.snapshot(), (std::vector<std::string>{"Uploading 3 tracks."}));
    const auto upload = service.requests().back();
    ASSERT_EQ(upload.parts.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(upload.parts[i].name, tracks[i].identifier);
        EXPECT_EQ(upload.parts[i].filename, tracks[i].identifier + ".flac");
        EXPECT_EQ(upload.parts[i].content, tracks[i].identifier + " audio");
    }
}

TEST_F(ClientTest, UploadAnnouncesFinishingWhileTheServiceIsSlowToAnswer) {
    const auto input = write_file("slow.wav", std::string(4096, 's'));
    auto client = make_client();
    // With an update every 100 ms and a reply held back for 700 ms there is room for several
    // updates. The test asks for just two after the opening message, which leaves slack on a busy
    // machine. The delay stays well below the client's time-out of 5 seconds, so the upload still
    // succeeds.
    client->set_upload_update_period(100ms);
    const std::string uuid = client->create_single("T", "", json::object(), std::nullopt)["uuid"];
    service.script("POST", "production/" + uuid + "/upload.json", Fault::stall(700ms));
    Messages messages;
    client->upload_single(uuid, input, messages.callback());
    const auto list = messages.snapshot();
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list[0], "Uploading slow.wav.");
    // The 4096 bytes are sent almost at once, so any later message falls into the wait for the
    // reply and must speak of finishing, not of uploading.
    for (std::size_t i = 1; i < list.size(); ++i) {
        EXPECT_EQ(list[i], "Finishing the upload. Waiting for Auphonic to respond.");
    }
}

TEST_F(ClientTest, ConnectionResetDuringEveryUploadAttemptFailsAfterTheAnnouncerStopped) {
    const auto input = write_file("big.wav", std::string(8 * 1024 * 1024, 'b'));
    auto client = make_client();
    client->set_upload_update_period(50ms);
    const std::string uuid = client->create_single("T", "", json::object(), std::nullopt)["uuid"];
    // The fault applies without end, so no attempt gets through: the connection breaks after 512
    // KiB of the 8 MiB body.
    service.script("POST", "production/" + uuid + "/upload.json",
                   Fault::reset_after(512 * 1024).repeated(-1));
    Messages messages;
    const std::string message = error_of([&] { client->upload_single(uuid, input, messages.callback()); });
    // Four attempts are the first one plus one after each of the three waits set in make_client.
    // Changing the number of waits there changes this text.
    EXPECT_EQ(
        message,
        "Could not upload big.wav: the connection to Auphonic was lost 4 times. The production stays in "
        "the history; start it again later.");
    // The wait spans four update periods of 50 ms, so an announcer still running after the
    // exception would add messages and change the count.
    const std::size_t count = messages.snapshot().size();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(messages.snapshot().size(), count) << "no announcement after the failure";
    EXPECT_EQ(messages.snapshot().front(), "Uploading big.wav.");
    // The next call still works on a fresh connection.
    EXPECT_EQ(client->production(uuid)["uuid"], uuid);
}

TEST_F(ClientTest, UnreadableFileFailsBeforeTheRequest) {
    auto client = make_client();
    Messages messages;
    // The error is a std::system_error, which error_of would not catch, so the test uses
    // EXPECT_THROW. The file is opened before the message and the request, which is why "u1" need
    // not exist on the service.
    EXPECT_THROW(client->upload_single("u1", dir / "missing.wav", messages.callback()), std::system_error);
    EXPECT_TRUE(messages.snapshot().empty());
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(ClientTest, DownloadWritesTheWholeFileAndKeyGoesOnlyToTheApiHost) {
    service.set_output_size(0);
    const std::string uuid = service.add_done_production("Big", "big.mp3", 3 * 1024 * 1024 + 11);
    const std::string https_url = service.production(uuid)["output_files"][0]["download_url"];
    // The path alone, so that the same file can be requested through other origins.
    const std::string path = https_url.substr(https_url.find("/download/"));
    // The flag tells whether the key is expected. It depends on both scheme and host: plain HTTP
    // does not get it, nor does "localhost", although that reaches the same service and port under
    // another name.
    const std::vector<std::pair<std::string, bool>> urls = {
        {https_url, true},
        {service.http_origin() + path, false},
        {"https://localhost:" + std::to_string(service.port()) + path, false},
    };
    auto client = make_client();
    int n = 0;
    for (const auto& [url, keyed] : urls) {
        service.clear_requests();
        // A new name each round, because a download to an existing file is refused.
        const auto destination = dir / ("copy" + std::to_string(n++) + ".mp3");
        client->download(url, destination);
        EXPECT_EQ(read_file(destination),
                  testing::FakeAuphonic::pattern_content("big.mp3", 3 * 1024 * 1024 + 11));
        const auto requests = service.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].has_header("Authorization"), keyed) << url;
    }
    // A download redirected from the API host to another host loses the key.
    service.clear_requests();
    service.script("GET", "/download/elsewhere",
                   Fault::redirect(302, "https://localhost:" + std::to_string(service.port()) + path));
    client->download(service.https_origin() + "/download/elsewhere", dir / "redirected.mp3");
    const auto requests = service.requests();
    // The first request goes to the API host with the key, the second to the redirect's target
    // without it. The decision is made again for the new host, not once per download.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].has_header("Authorization"));
    EXPECT_FALSE(requests[1].has_header("Authorization"));
    EXPECT_EQ(std::filesystem::file_size(dir / "redirected.mp3"), 3u * 1024 * 1024 + 11);

    // A redirect to plain HTTP is not followed, and nothing is saved.
    service.clear_requests();
    service.script("GET", "/download/plain", Fault::redirect(302, service.http_origin() + path));
    EXPECT_EQ(
        error_of([&] { client->download(service.https_origin() + "/download/plain", dir / "plain.mp3"); }),
        "Download failed: The reply redirected the download to an address that is not secure (HTTPS), so "
        "it was not followed.");
    // One request shows that the HTTP address was not contacted. The rule concerns redirects: the
    // same HTTP origin given directly is fetched in the loop above.
    EXPECT_EQ(service.requests().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "plain.mp3"));
}

TEST_F(ClientTest, FailedDownloadsLeaveNoFileAndNeverTouchAnExistingOne) {
    const std::string uuid = service.add_done_production("D", "d.mp3", 2 * 1024 * 1024);
    const std::string url = service.production(uuid)["output_files"][0]["download_url"];
    const std::string path = url.substr(url.find("/download/"));
    // The time-out of one second is what makes the 3-second stalls below count as failures.
    auto client = make_client(1);

    const auto existing = write_file("existing.mp3", "keep me");
    EXPECT_EQ(error_of([&] { client->download(url, existing); }),
              "The destination already exists. Choose a different file name.");
    EXPECT_EQ(read_file(existing), "keep me");

    EXPECT_EQ(
        error_of([&] { client->download(service.https_origin() + "/download/none/x.mp3", dir / "a.mp3"); }),
        "Download failed: the server answered 404 Not Found.");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.mp3"));
    // Both things are wrong here, the address and the destination. The message about the
    // destination wins, so that check does not wait for the server's answer.
    EXPECT_EQ(error_of([&] { client->download(service.https_origin() + "/download/none/x.mp3", existing); }),
              "The destination already exists. Choose a different file name.");
    EXPECT_EQ(read_file(existing), "keep me");

    // Cut off at every attempt.
    service.script("GET", path, Fault::reset_after(600 * 1024).repeated(4));
    // The four scripted resets match the first attempt and its three retries. None is left over to
    // disturb the stall scripted next.
    EXPECT_EQ(error_of([&] { client->download(url, dir / "b.mp3"); }),
              "Download failed: the connection to Auphonic was lost 4 times.");
    EXPECT_FALSE(std::filesystem::exists(dir / "b.mp3"));

    service.script("GET", path, Fault::stall(3s).repeated(4));
    // A stalled connection is retried as often as a broken one but reported in other words, so the
    // two causes must be kept apart through all attempts.
    EXPECT_EQ(error_of([&] { client->download(url, dir / "c.mp3"); }),
              "Download failed: the connection to Auphonic stopped responding 4 times.");
    EXPECT_FALSE(std::filesystem::exists(dir / "c.mp3"));
    // No part file of any attempt is left.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

TEST_F(ClientTest, SlowButMovingDownloadIsNotCutOff) {
    service.set_output_size(0);
    const std::string uuid = service.add_done_production("Slow", "slow.mp3", 512 * 6);
    const std::string url = service.production(uuid)["output_files"][0]["download_url"];
    service.script("GET", url.substr(url.find("/download/")), Fault::trickle(400ms));
    // The time-out of one second must limit silence, not the whole transfer. The pauses of 400 ms
    // stay below it although the download as a whole takes longer.
    auto client = make_client(1);
    const auto started = std::chrono::steady_clock::now();
    client->download(url, dir / "slow.mp3");
    // Guards the test itself: had the download finished within the second, it would prove nothing
    // about the time-out.
    EXPECT_GT(std::chrono::steady_clock::now() - started, 1500ms) << "the transfer outlasted the time-out";
    EXPECT_EQ(read_file(dir / "slow.mp3"), testing::FakeAuphonic::pattern_content("slow.mp3", 512 * 6));
}

}  // namespace
}  // namespace tarnwick
