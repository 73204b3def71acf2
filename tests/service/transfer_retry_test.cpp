// Uploads and downloads that the network cuts off, against the local test
// service: tried again to the same production, resumed where the service
// takes ranges, and said in the program's own words.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "service/client_fixture.h"
#include "service/multipart_body.h"
#include "support/files.h"
#include "support/message_recorder.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::FakeAuphonic;
using testing::Fault;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

constexpr std::size_t RECORDING = 2 * 1024 * 1024;
// Integer arithmetic drops the fraction: 2097152 * 4 / 10 is 838860 bytes. The cut therefore falls
// inside the body, after some bytes have passed and well before the end.
constexpr std::size_t CUT = RECORDING * 4 / 10;  // 40 percent

// How the service misbehaves on the route of one transfer.
struct Cut {
    // Shown in test traces, but also read by the download test, which looks for the word "percent"
    // to decide whether the body was cut partway. Keep that word in the name of a cut that breaks
    // a body, and out of the others.
    const char* name;
    // Sets the fault up on the service. It takes method and route as arguments so that the same
    // cut serves uploads (POST) and downloads (GET).
    std::function<void(FakeAuphonic&, const std::string& method, const std::string& route)> script;
    // The opening words of each retry sentence, in order.
    std::vector<std::string> events;
};

// The faults a transfer is expected to survive, shared by the upload and the download test. The
// list is built on the first call and handed out by reference, so callers must not change it or
// depend on a fresh copy.
const std::vector<Cut>& passing_cuts() {
    static const std::vector<Cut> cuts = {
        {"closed without an answer after 40 percent",
         [](FakeAuphonic& s, const std::string& m, const std::string& r) {
             s.script(m, r, Fault::close_after(CUT));
         },
         {"Connection lost"}},
        {"reset after 40 percent",
         [](FakeAuphonic& s, const std::string& m, const std::string& r) {
             s.script(m, r, Fault::reset_after(CUT));
         },
         {"Connection lost"}},
        {"503 once",
         [](FakeAuphonic& s, const std::string& m, const std::string& r) {
             s.script(m, r, Fault::reply(503, {{"error_message", "Service temporarily unavailable."}}));
         },
         {"Auphonic was not available"}},
        {"429 once",
         [](FakeAuphonic& s, const std::string& m, const std::string& r) {
             s.script(m, r, Fault::reply(429, {{"error_message", "Slow down."}}));
         },
         {"Auphonic asked Tarnwick to slow down"}},
        // An upload's next connection meets the reset; a download's first one.
        {"closed after 40 percent, and a reset during a TLS handshake",
         [](FakeAuphonic& s, const std::string& m, const std::string& r) {
             // Two separate faults make two retries, so this case succeeds on attempt 3, while the
             // cases above succeed on attempt 2.
             s.script(m, r, Fault::close_after(CUT));
             s.reset_handshakes(1);
         },
         {"", ""}},
    };
    return cuts;
}

// Adds to the client fixture what these tests ask again and again: which requests reached one
// route, whether the retry sentences are right, and whether a partial download stayed behind.
class TransferRetryTest : public ClientTest {
protected:
    // Filters the service's record by exact method and path and keeps its order, so back() on the
    // result is the latest request noted for that route. Call clear_requests first when earlier
    // traffic on the same route must not count.
    std::vector<testing::RecordedRequest> requests_to(const std::string& method,
                                                      const std::string& path) const {
        std::vector<testing::RecordedRequest> found;
        for (const auto& request : service.requests())
            if (request.method == method && request.path == path) found.push_back(request);
        return found;
    }

    // Checks the retry sentences of `doing` among `messages`: one for each
    // event, in order, with its attempt number.
    static void expect_retries(const std::vector<std::string>& messages, const std::string& doing,
                               const std::vector<std::string>& events) {
        // Progress and opening messages are mixed in with the retries, so the sentences are picked
        // out by the words "Trying again" before they are counted.
        std::vector<std::string> retries;
        for (const auto& message : messages)
            if (message.find("Trying again") != std::string::npos) retries.push_back(message);
        // The sizes must match before the loop indexes both lists. A failed ASSERT here leaves
        // this helper and not the calling test, which goes on with its own checks.
        ASSERT_EQ(retries.size(), events.size()) << ::testing::PrintToString(messages);
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_THAT(retries[i], StartsWith(events[i]));
            EXPECT_THAT(retries[i],
                        ::testing::EndsWith(" while " + doing + ". Trying again in 1 second (attempt " +
                                            std::to_string(i + 2) + " of 4)."));
        }
    }

    // Looks at the folder itself and not at its subfolders. The folder must exist, because
    // directory_iterator throws on a missing one.
    static bool part_file_left(const std::filesystem::path& folder) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".part") return true;
        return false;
    }
};

TEST_F(TransferRetryTest, AnUploadCutOffForAPassingReasonGoesToTheSameProductionAgain) {
    for (const Cut& cut : passing_cuts()) {
        SCOPED_TRACE(cut.name);
        auto client = make_client();
        const auto recording = write_file("take1.wav", std::string(RECORDING, 'r'));
        const std::string uuid = client->create_single("Take", "", json::object(), std::nullopt)["uuid"];
        const std::string path = "/api/production/" + uuid + "/upload.json";
        // Forgets the request that created the production. The last check of the loop can then
        // expect zero creations, which shows that a retry reuses the production it has.
        service.clear_requests();
        cut.script(service, "POST", path);
        testing::MessageRecorder messages;

        client->upload_single(uuid, recording, messages.callback());

        const auto said = messages.snapshot();
        // The opening sentence belongs to the whole transfer, so a second attempt must not say it
        // again.
        EXPECT_EQ(std::count(said.begin(), said.end(), "Uploading take1.wav."), 1);
        expect_retries(said, "uploading take1.wav", cut.events);
        const auto uploads = requests_to("POST", path);
        // The number of uploads is left open, since an attempt that dies in the TLS handshake
        // never becomes an HTTP request. What matters is the last one, which must exist before
        // back() is called.
        ASSERT_FALSE(uploads.empty());
        ASSERT_EQ(uploads.back().parts.size(), 1u);
        // An upload cannot resume, so the attempt that succeeds must carry all 2097152 bytes and
        // not just the ones missing after the cut.
        EXPECT_EQ(uploads.back().parts[0].size, RECORDING) << "the whole body, from its start";
        EXPECT_EQ(service.production(uuid)["input_file"], "take1.wav");
        EXPECT_EQ(requests_to("POST", "/api/productions.json").size(), 0u) << "no second production";
    }
}

// The counterpart of the passing cuts: with 400, 401 and 403 the same request would be answered
// the same way, so the client must fail at once and pass on the service's own explanation.
TEST_F(TransferRetryTest, ARefusalIsNotSentAgain) {
    const std::vector<std::pair<int, std::string>> refusals = {{403, "Your account has no credits left."},
                                                               {400, "input_file: unsupported format"},
                                                               {401, "Bad key."}};
    auto client = make_client();
    const auto recording = write_file("take1.wav", std::string(4096, 'r'));
    for (const auto& [status, text] : refusals) {
        SCOPED_TRACE(status);
        // Each refusal gets a production of its own, so the request count further down belongs to
        // one status without clearing the record.
        const std::string uuid = client->create_single("Take", "", json::object(), std::nullopt)["uuid"];
        const std::string path = "/api/production/" + uuid + "/upload.json";
        // The fault is scripted without repeated(), so a client that wrongly tried again would
        // meet a working service. The missing error and a count of 2 would then give it away.
        service.script("POST", path, Fault::reply(status, {{"error_message", text}}));
        testing::MessageRecorder messages;
        const std::string error =
            error_of([&] { client->upload_single(uuid, recording, messages.callback()); });
        EXPECT_THAT(error, HasSubstr(text));
        EXPECT_EQ(requests_to("POST", path).size(), 1u);
        for (const auto& message : messages.snapshot())
            EXPECT_THAT(message, ::testing::Not(HasSubstr("Trying again")));
    }
}

TEST_F(TransferRetryTest, ARecordingThatChangedBetweenAttemptsIsNotSentAgain) {
    auto client = make_client();
    const auto recording = write_file("take1.wav", std::string(RECORDING, 'r'));
    const std::string uuid = client->create_single("Take", "", json::object(), std::nullopt)["uuid"];
    const std::string path = "/api/production/" + uuid + "/upload.json";
    service.script("POST", path, Fault::close_after(CUT));
    // The user saves a new version of the recording while the first attempt runs.
    testing::MessageRecorder messages;
    // Runs inside the client's call, which makes the change fall after the upload has opened and
    // before a retry. The comparison is exact, so later percentage messages do not write the file
    // again.
    auto progress = [&](const std::string& message) {
        messages.callback()(message);
        if (message == "Uploading take1.wav.")
            testing::write_file(recording, std::string(RECORDING / 2, 'n'));
    };
    // The new file has 1048576 bytes, still more than the 838860 at which the service cuts, so the
    // shorter recording does not keep the first attempt from reaching the cut.
    EXPECT_THROW(client->upload_single(uuid, recording, progress), RecordingChanged);
    // The service notes a request it cut off once its handler has ended,
    // which may come after the client gave up on it.
    for (int i = 0; i < 300 && requests_to("POST", path).empty(); ++i) std::this_thread::sleep_for(10ms);
    // The loop above ends at the first request noted, after 3 seconds at most. This extra pause
    // gives an unwanted second attempt time to show up before the count is taken.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(requests_to("POST", path).size(), 1u);
}

TEST_F(TransferRetryTest, AnUploadCutOffEveryTimeEndsInWordsAndCancelEndsAWaitAtOnce) {
    auto client = make_client();
    const auto recording = write_file("take1.wav", std::string(RECORDING, 'r'));
    const std::string uuid = client->create_single("Take", "", json::object(), std::nullopt)["uuid"];
    const std::string path = "/api/production/" + uuid + "/upload.json";
    // With -1 the fault keeps coming back instead of being used up. It stays in force for the
    // second half of the test too, where the upload must be cut again to reach its wait.
    service.script("POST", path, Fault::close_after(CUT).repeated(-1));
    testing::MessageRecorder messages;
    // A try block instead of EXPECT_THROW, because the wording is checked as well. ADD_FAILURE
    // catches the case in which nothing is thrown.
    try {
        client->upload_single(uuid, recording, messages.callback());
        ADD_FAILURE() << "the upload succeeded";
    } catch (const ServiceUnavailable& error) {
        EXPECT_STREQ(
            error.what(),
            "Could not upload take1.wav: the connection to Auphonic was lost 4 times. The production "
            "stays in the history; start it again later.");
    }
    // Four attempts have three waits between them, so three retry sentences are expected next. The
    // fourth loss ends in the error and announces no further attempt.
    EXPECT_EQ(requests_to("POST", path).size(), 4u);
    expect_retries(messages.snapshot(), "uploading take1.wav",
                   {"Connection lost", "Connection lost", "Connection lost"});

    // With the real waits, Cancel pressed as the retry is said ends the wait within a second.
    service.clear_requests();
    // Three waits still mean four attempts, as the "of 4" below shows. They are long enough that a
    // cancel noticed only after the wait would miss the 1 second limit by far.
    client->set_retry_waits({15s, 15s, 15s});
    CancelFlag cancel;
    client->set_cancel_flag(&cancel);
    std::chrono::steady_clock::time_point pressed;
    auto press_on_retry = [&](const std::string& message) {
        // Matches the full ending, so the flag is set at the first wait and the new length, "15
        // seconds", is checked on the way.
        if (message.find("Trying again in 15 seconds (attempt 2 of 4).") != std::string::npos) {
            pressed = std::chrono::steady_clock::now();
            cancel.set();
        }
    };
    EXPECT_THROW(client->upload_single(uuid, recording, press_on_retry), OperationCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 1s);
    std::this_thread::sleep_for(100ms);
    // Counts requests to any route, so a follow-up call of another kind after the cancel would
    // fail the test too.
    EXPECT_EQ(service.requests().size(), 1u) << "nothing is sent after the cancel";
}

TEST_F(TransferRetryTest, ADownloadCutOffGoesOnAndOnlyAWholeFileTakesItsName) {
    service.set_output_size(0);
    for (const Cut& cut : passing_cuts()) {
        // Runs each of the five cuts twice, because a client that can resume and one that must
        // begin again take different paths to the same finished file.
        for (const bool ranges : {true, false}) {
            SCOPED_TRACE(std::string(cut.name) + (ranges ? ", ranges taken" : ", ranges refused"));
            service.refuse_ranges(!ranges);
            const std::string uuid = service.add_done_production("Take", "take2.mp3", RECORDING);
            const std::string url = service.production(uuid)["output_files"][0]["download_url"];
            // Drops the scheme and host, since the service scripts and records a request by its
            // path alone.
            const std::string path = url.substr(url.find("/download/"));
            // The production's id in the folder name keeps the rounds apart, so a file left by one
            // cannot satisfy the checks of the next.
            const auto folder = dir / ("out-" + uuid);
            std::filesystem::create_directories(folder);
            auto client = make_client();  // a new connection, so a handshake is made
            service.clear_requests();
            cut.script(service, "GET", path);
            testing::MessageRecorder messages;

            client->download(url, folder / "take2.mp3", messages.callback());

            // Compares the whole content, so a resumed part joined at the wrong place, leaving
            // bytes missing or doubled, is caught.
            EXPECT_EQ(testing::read_file(folder / "take2.mp3"),
                      FakeAuphonic::pattern_content("take2.mp3", RECORDING));
            EXPECT_FALSE(part_file_left(folder));
            expect_retries(messages.snapshot(), "downloading take2.mp3", cut.events);
            const auto gets = requests_to("GET", path);
            // Holds for the handshake case as well: its three attempts make two GETs, because the
            // first ends before a request is sent.
            ASSERT_GE(gets.size(), 2u);
            const std::string range = gets.back().header("Range");
            // A cut body resumes from what was saved; anything else starts again.
            const bool cut_in_body = std::string(cut.name).find("percent") != std::string::npos;
            if (ranges && cut_in_body) {
                EXPECT_THAT(range, StartsWith("bytes=")) << "resumed";
                // Skips the 6 characters of "bytes=", and stoull stops at the dash:
                // "bytes=838860-" would give 838860. The test asks for more than 0 and no exact
                // offset, because the number of bytes saved before the cut may vary.
                EXPECT_GT(std::stoull(range.substr(6)), 0u);
            } else {
                EXPECT_EQ(range, "");
            }
        }
    }
    // The last round ends with ranges refused, so the service is put back to taking them.
    service.refuse_ranges(false);
}

// When the attempts run out, neither the final name nor a .part file may remain, or a user could
// take a fragment for the finished production.
TEST_F(TransferRetryTest, ADownloadCutOffEveryTimeLeavesNothing) {
    const std::string uuid = service.add_done_production("Take", "take2.mp3", RECORDING);
    const std::string url = service.production(uuid)["output_files"][0]["download_url"];
    service.script("GET", url.substr(url.find("/download/")), Fault::close_after(CUT).repeated(-1));
    auto client = make_client();
    testing::MessageRecorder messages;
    const std::string error =
        error_of([&] { client->download(url, dir / "take2.mp3", messages.callback()); });
    EXPECT_EQ(error, "Download failed: the connection to Auphonic was lost 4 times.");
    EXPECT_FALSE(std::filesystem::exists(dir / "take2.mp3"));
    EXPECT_FALSE(part_file_left(dir.path()));
    // No words of the network library in anything said.
    for (const auto& message : messages.snapshot()) {
        EXPECT_THAT(message, ::testing::Not(HasSubstr("Send failure")));
        EXPECT_THAT(message, ::testing::Not(HasSubstr("transfer closed")));
    }
}

}  // namespace
}  // namespace tarnwick
