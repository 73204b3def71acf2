// Connections cut off during a production's uploads and downloads, through
// the Windows libcurl (Schannel) against the Linux local test service: each
// cut ends with one production, the output whole on disk and no part file,
// and a cut beyond the retries in the program's own words. Schannel reports
// a cut with other result codes than OpenSSL does; the retry table must take
// both for passing troubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "remote_service.h"
#include "runs/production_runner.h"
#include "support/files.h"
#include "support/message_recorder.h"
#include "windows_test_support.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::RemoteService;
using namespace std::chrono_literals;

// 409600 bytes, so a cut after 40 percent comes at 163840 and one at half at 204800. The 307200
// bytes of the output are cut at 122880 or 153600.
constexpr std::uint64_t RECORDING = 400 * 1024;
constexpr std::uint64_t OUTPUT = 300 * 1024;
constexpr char OUTPUT_NAME[] = "take1.mp3";
// A preset of the service program (tests/fakes/fake_auphonic_main.cpp) with one MP3 output.
constexpr char PRESET[] = "preset-podcast";

std::string upload_route(const std::string& uuid) {
    return "production/" + uuid + "/upload.json";
}
// Serves both to script a cut and to find the download in the service's request log, so it must
// match the path as the service records it.
std::string download_route(const std::string& uuid) {
    return "/download/" + uuid + "/" + OUTPUT_NAME;
}

// A cut on the transfers of the production `uuid`.
struct Cut {
    const char* name;
    // Runs as soon as the production exists, since the routes contain its uuid, and before the
    // upload begins.
    std::function<void(RemoteService&, const std::string& uuid)> script;
    // The opening words of the retry sentences.
    std::vector<std::string> events;
    // Uploads that reach the service whole: a 503 comes after the whole body.
    int whole_uploads = 1;
    // A download that goes on from the bytes saved (Range: bytes=N-).
    bool resumes = false;
};

// Built on the first call and shared afterwards. Entries that leave out the last members get one
// whole upload and no resuming.
const std::vector<Cut>& cuts() {
    static const std::vector<Cut> all = {
        {"upload closed without an answer after 40 percent",
         [](RemoteService& s, const std::string& uuid) {
             s.cut("POST", upload_route(uuid), "close", RECORDING * 4 / 10);
         },
         {"Connection lost while uploading take1.wav."}},
        {"upload reset after 40 percent",
         [](RemoteService& s, const std::string& uuid) {
             s.cut("POST", upload_route(uuid), "reset", RECORDING * 4 / 10);
         },
         {"Connection lost while uploading take1.wav."}},
        {"upload answered 503 once",
         [](RemoteService& s, const std::string& uuid) {
             // The refused upload arrived whole and so does the one that follows it, hence the 2
             // below.
             s.reply("POST", upload_route(uuid), 503, {{"error_message", "Busy."}});
         },
         {"Auphonic was not available while uploading take1.wav."},
         2},
        // The cut upload's next connection meets the reset.
        {"upload closed, then a reset TLS handshake",
         [](RemoteService& s, const std::string& uuid) {
             s.cut("POST", upload_route(uuid), "close", RECORDING / 2);
             s.reset_handshakes(1);
         },
         {"Connection lost while uploading take1.wav.",
          "The secure connection could not be set up while uploading take1.wav."}},
        {"download closed without an answer after 40 percent",
         [](RemoteService& s, const std::string& uuid) {
             s.cut("GET", download_route(uuid), "close", OUTPUT * 4 / 10);
         },
         {"Connection lost while downloading take1.mp3."},
         1,
         true},
        {"download closed after 40 percent by a server without ranges",
         [](RemoteService& s, const std::string& uuid) {
             // Stays in force for the rest of this cut, so the retry has to fetch all bytes again
             // and the entry does not set resumes. The next turn of the loop switches it off.
             s.refuse_ranges(true);
             s.cut("GET", download_route(uuid), "close", OUTPUT * 4 / 10);
         },
         {"Connection lost while downloading take1.mp3."}},
        {"download reset after 40 percent",
         [](RemoteService& s, const std::string& uuid) {
             s.cut("GET", download_route(uuid), "reset", OUTPUT * 4 / 10);
         },
         {"Connection lost while downloading take1.mp3."},
         1,
         true},
        {"download answered 503 once",
         [](RemoteService& s, const std::string& uuid) {
             // The answer carries an error text and no part of the output, so there is nothing to
             // resume from and the second request asks for the whole file.
             s.reply("GET", download_route(uuid), 503, {{"error_message", "Busy."}});
         },
         {"Auphonic was not available while downloading take1.mp3."}},
        // The connection the production was polled on carries the download;
        // its next one meets the reset.
        {"download closed, then a reset TLS handshake",
         [](RemoteService& s, const std::string& uuid) {
             s.cut("GET", download_route(uuid), "close", OUTPUT / 2);
             s.reset_handshakes(1);
         },
         {"Connection lost while downloading take1.mp3.",
          "The secure connection could not be set up while downloading take1.mp3."},
         1,
         true},
    };
    return all;
}

// Words of the network library or of Schannel that a user must never hear.
const char* const FOREIGN_WORDS[] = {"Send failure", "Recv failure", "Broken pipe", "transfer closed",
                                     "SEC_E_",       "SEC_I_",       "schannel",    "Schannel"};

class SchannelRetryTest : public ::testing::Test {
protected:
    // Without a service the optional stays empty and the test is skipped; the test bodies can
    // therefore use it unchecked, but TearDown, which runs after a skip too, cannot.
    void SetUp() override {
        service = RemoteService::from_environment();
        if (!service) GTEST_SKIP() << "no local test service: scripts/windows/test-core.sh starts one";
        service->set_output_size(OUTPUT);
    }
    void TearDown() override {
        if (!service) return;
        // The service is a process of its own and outlives the test, so settings left behind would
        // reach the next one.
        service->refuse_ranges(false);
        service->reset_handshakes(0);
        service->clear_requests();
    }

    // Its transfers are tried again after 20 ms instead of seconds.
    std::unique_ptr<AuphonicClient> make_client() {
        auto client = std::make_unique<AuphonicClient>("test-key-5f2c9a", 10, service->endpoint());
        // Three waits mean three retries, so a transfer is attempted four times in all. The
        // sentences and counts expected below rest on this.
        client->set_retry_waits({20ms, 20ms, 20ms});
        return client;
    }

    // Written on first use and then shared by all cuts of a test.
    std::filesystem::path recording() {
        const auto file = dir / "take1.wav";
        if (!std::filesystem::exists(file)) testing::write_file(file, std::string(RECORDING, 't'));
        return file;
    }

    // The upload requests that reached the service whole.
    int whole_uploads() const {
        // Compares the size of the first part with the recording, so an upload that was cut off is
        // not counted. The log reaches back to the last clear_requests.
        int count = 0;
        for (const auto& request : service->requests())
            if (request["path"].get<std::string>().ends_with("/upload.json") && !request["parts"].empty() &&
                request["parts"][0] == RECORDING)
                ++count;
        return count;
    }

    // The Range header of the last download of the production `uuid`.
    std::optional<std::string> last_download_range(const std::string& uuid) const {
        // Each match replaces the one before, so the last download wins. Without any download the
        // result is nullopt.
        std::optional<std::string> range;
        for (const auto& request : service->requests())
            if (request["method"] == "GET" && request["path"] == download_route(uuid))
                range = request["range"];
        return range;
    }

    // Keeps the order in which the messages came.
    static std::vector<std::string> retries(const std::vector<std::string>& messages) {
        std::vector<std::string> found;
        for (const auto& message : messages)
            if (message.find("Trying again") != std::string::npos) found.push_back(message);
        return found;
    }

    // Checks every message and the final error; callers without an error pass an empty text.
    static void expect_own_words(const std::vector<std::string>& messages, const std::string& error) {
        for (const char* foreign : FOREIGN_WORDS) {
            EXPECT_EQ(error.find(foreign), std::string::npos) << error;
            for (const auto& message : messages)
                EXPECT_EQ(message.find(foreign), std::string::npos) << message;
        }
    }

    std::optional<RemoteService> service;
    testing::WindowsTempDir dir;
};

TEST_F(SchannelRetryTest, AProductionRidesOutEachCutWithItsFileWhole) {
    for (const Cut& cut : cuts()) {
        SCOPED_TRACE(cut.name);
        // Undoes the range setting of an earlier cut and empties the log, so that the counts below
        // belong to this cut alone.
        service->refuse_ranges(false);
        service->clear_requests();
        // The hash turns the descriptive name into a plain number for a folder name. Each cut gets
        // its own folder, so the listing below sees only its files.
        const auto folder = dir / "outputs" / std::to_string(std::hash<std::string>{}(cut.name));
        auto client = make_client();
        // Productions pile up in the service from cut to cut, so only the difference counts.
        const std::size_t before = service->production_uuids().size();
        std::string uuid;
        // The cut is put in place between creating the production and returning it to process_one.
        // A download cut is scripted this early as well; it is bound to its route and waits there
        // until the download comes.
        CreateProduction create = [&] {
            ProductionRecord record = client->create_single("take1", PRESET, json::object(), std::nullopt);
            uuid = record["uuid"];
            cut.script(*service, uuid);
            return record;
        };
        UploadRecordings upload = [&](const std::string& id, const ProgressCallback& progress) {
            client->upload_single(id, recording(), progress);
        };
        testing::MessageRecorder messages;
        CancelFlag cancel;

        std::optional<ProductionRecord> record;
        try {
            record = process_one(*client, create, upload, cancel, messages.callback(), folder, true, 5ms);
        } catch (const AuphonicError& error) {
            ADD_FAILURE() << error.what();
            // A failed cut is recorded and the remaining ones still run, whereas the ASSERT lines
            // below end the whole test.
            continue;
        }

        ASSERT_TRUE(record);
        EXPECT_TRUE(all_outputs_saved(*record)) << record->dump();
        // Retrying a transfer must go on with the same production and not create a second one.
        EXPECT_EQ(service->production_uuids().size(), before + 1) << "exactly one production";
        EXPECT_EQ(whole_uploads(), cut.whole_uploads);
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string>{OUTPUT_NAME}) << "no part file, no second copy";
        // Compared inside EXPECT_TRUE, so a difference does not print two texts of 300 KB.
        EXPECT_TRUE(testing::read_text(folder / OUTPUT_NAME) == service->pattern_content(OUTPUT_NAME, OUTPUT))
            << "the file holds the bytes the service sent";
        const auto said = messages.snapshot();
        const auto heard = retries(said);
        ASSERT_EQ(heard.size(), cut.events.size()) << ::testing::PrintToString(said);
        std::vector<std::string> openings;
        for (std::size_t i = 0; i < heard.size(); ++i) {
            // The first retry is attempt 2, hence i + 2: the sentences run from "attempt 2 of 4"
            // upwards. They speak of 1 second although the client waits only 20 ms here.
            const std::string ending =
                " Trying again in 1 second (attempt " + std::to_string(i + 2) + " of 4).";
            // Must hold before the next line, where a message shorter than the ending would make
            // the length wrap around.
            ASSERT_TRUE(heard[i].ends_with(ending)) << heard[i];
            openings.push_back(heard[i].substr(0, heard[i].size() - ending.size()));
        }
        // Which attempt meets a handshake reset depends on when libcurl opens
        // a connection (it tries a cut request once more on a new one by itself).
        std::vector<std::string> expected = cut.events;
        // Both lists are sorted, so the test asks for the same sentences, repeats included, but
        // not for their order.
        std::sort(openings.begin(), openings.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(openings, expected);
        if (cut.resumes) {
            const std::string range = last_download_range(uuid).value_or("");
            ASSERT_EQ(range.rfind("bytes=", 0), 0u) << "resumed: " << range;
            // Skips the 6 characters of "bytes="; stoull stops at the dash, so "bytes=122880-"
            // gives 122880. How much was saved before the cut may vary, so any start above 0 will
            // do.
            EXPECT_GT(std::stoull(range.substr(6)), 0u);
        } else {
            // A missing entry and an empty Range header both count as a download from the start.
            EXPECT_EQ(last_download_range(uuid).value_or(""), "") << "fetched again from the start";
        }
        expect_own_words(said, "");
    }
}

TEST_F(SchannelRetryTest, ACutBeyondTheRetriesEndsInTheProgramsOwnWords) {
    // An upload closed under its body every time.
    auto client = make_client();
    testing::MessageRecorder messages;
    CreateProduction create = [&] {
        ProductionRecord record = client->create_single("take1", PRESET, json::object(), std::nullopt);
        // With -1 the cut never wears off, so every attempt fails. It is bound to this
        // production's route and leaves the downloads further down alone.
        service->cut("POST", upload_route(record["uuid"]), "close", RECORDING * 4 / 10, -1);
        return record;
    };
    UploadRecordings upload = [&](const std::string& id, const ProgressCallback& progress) {
        client->upload_single(id, recording(), progress);
    };
    // The lambdas above have only been defined, so nothing has been created when this is counted.
    const std::size_t before = service->production_uuids().size();
    CancelFlag cancel;
    std::string error;
    try {
        process_one(*client, create, upload, cancel, messages.callback(), dir / "outputs", true, 5ms);
        ADD_FAILURE() << "the run succeeded";
    } catch (const AuphonicError& failure) {
        error = failure.what();
        // The handler catches the base class, so the cast checks that the error is of the kind for
        // passing troubles.
        EXPECT_TRUE(dynamic_cast<const ServiceUnavailable*>(&failure)) << "a failure that may pass";
    }
    EXPECT_EQ(error,
              "Could not upload take1.wav: the connection to Auphonic was lost 4 times. The production stays "
              "in the history; start it again later.");
    // One first attempt and three retries make the 4 losses the error speaks of; only the retries
    // are announced.
    EXPECT_EQ(retries(messages.snapshot()).size(), 3u);
    EXPECT_EQ(service->production_uuids().size(), before + 1);
    expect_own_words(messages.snapshot(), error);

    // A download closed every time, and one whose every handshake is reset.
    struct Failing {
        const char* name;
        std::function<void(const std::string& route)> script;
        std::string error;
    };
    // The cut lasts for every request, while four handshake resets are enough to use up all four
    // attempts of the client.
    const std::vector<Failing> failing = {
        {"closed every time",
         [&](const std::string& route) { service->cut("GET", route, "close", OUTPUT * 4 / 10, -1); },
         "Download failed: the connection to Auphonic was lost 4 times."},
        {"every handshake reset", [&](const std::string&) { service->reset_handshakes(4); },
         "Download failed: the secure connection to Auphonic could not be set up 4 times."},
    };
    for (const Failing& fail : failing) {
        SCOPED_TRACE(fail.name);
        // A production that is already finished brings the test straight to the download, with no
        // upload before it.
        const json done = service->add_done_production("Take", "take2.mp3", OUTPUT);
        const std::string url = done["output_files"][0]["download_url"];
        const auto folder = dir / std::to_string(std::hash<std::string>{}(fail.name));
        // The folder has to exist for the download to write into and for is_empty below, which
        // throws on a missing one.
        std::filesystem::create_directories(folder);
        auto fresh = make_client();  // its first connection is the download's
        testing::MessageRecorder notices;
        // Drops scheme and host, since the service matches cuts by path.
        fail.script(url.substr(url.find("/download/")));
        std::string download_error;
        try {
            fresh->download(url, folder / "take2.mp3", notices.callback());
            ADD_FAILURE() << "the download succeeded";
        } catch (const AuphonicError& failure) {
            download_error = failure.what();
        }
        EXPECT_EQ(download_error, fail.error);
        EXPECT_EQ(retries(notices.snapshot()).size(), 3u) << ::testing::PrintToString(notices.snapshot());
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << "no file, no part file";
        expect_own_words(notices.snapshot(), download_error);
    }
}

}  // namespace
}  // namespace tarnwick
