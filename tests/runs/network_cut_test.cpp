// Connections cut off during the uploads and downloads of whole runs, one
// production and a batch, against the local test service: every file is
// processed once, to one production, and every output is whole on disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <set>
#include <thread>

#include "runs/batch_pipeline.h"
#include "runs/journal.h"
#include "runs/production_runner.h"
#include "runs/recovery.h"
#include "service/client_fixture.h"
#include "support/files.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using ::testing::Contains;
using testing::FakeAuphonic;
using testing::Fault;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

// 409600 bytes, so a cut after 40 percent comes at byte 163840, well inside the body. The size
// also marks a whole upload when requests are counted.
constexpr std::size_t CUT_RECORDING = 400 * 1024;
// 307200 bytes; a download cut after 40 percent has delivered 122880 of them, enough to leave a
// part that must be resumed or fetched again.
constexpr std::size_t CUT_OUTPUT = 300 * 1024;
constexpr auto CUT_POLL_STEP = 5ms;

// A cut on the transfers of the production `uuid` whose output is `output`.
struct RunCut {
    const char* name;
    // Called once the production exists and before its upload begins, because the routes to cut
    // contain its uuid.
    std::function<void(FakeAuphonic&, const std::string& uuid, const std::string& output)> script;
    // The opening words of the one retry sentence said; empty for two.
    std::string event;
    // Uploads that reach the service whole: a 503 comes after the whole body.
    long whole_uploads = 1;
};

// The form in which the service knows API routes, without a leading slash; download routes are
// scripted with one.
std::string cut_upload_route(const std::string& uuid) {
    return "production/" + uuid + "/upload.json";
}

// Shared by the test of one production and the batch test, so both face the same cuts. The list is
// built at the first call and lives until the program ends, which makes the returned reference
// good to keep.
const std::vector<RunCut>& run_cuts() {
    static const std::vector<RunCut> all = {
        {"upload closed without an answer after 40 percent",
         [](FakeAuphonic& s, const std::string& uuid, const std::string&) {
             // The fault is not repeated, so it meets one attempt and the next goes through. That
             // is why a single retry sentence is expected.
             s.script("POST", cut_upload_route(uuid), Fault::close_after(CUT_RECORDING * 4 / 10));
         },
         "Connection lost while uploading"},
        {"upload reset after 40 percent",
         [](FakeAuphonic& s, const std::string& uuid, const std::string&) {
             s.script("POST", cut_upload_route(uuid), Fault::reset_after(CUT_RECORDING * 4 / 10));
         },
         "Connection lost while uploading"},
        {"upload answered 503 once",
         [](FakeAuphonic& s, const std::string& uuid, const std::string&) {
             // The body arrives whole and is then refused, so the second attempt makes it two
             // whole uploads for one production.
             s.script("POST", cut_upload_route(uuid), Fault::reply(503, {{"error_message", "Busy."}}));
         },
         "Auphonic was not available while uploading", 2},
        // The cut upload's next connection meets the reset.
        {"upload closed, then a TLS handshake reset",
         [](FakeAuphonic& s, const std::string& uuid, const std::string&) {
             // Two troubles in a row: the first attempt ends after 204800 bytes, and the second
             // fails in its handshake before a byte of the body is sent. The third succeeds, with
             // two retry sentences said.
             s.script("POST", cut_upload_route(uuid), Fault::close_after(CUT_RECORDING / 2));
             s.reset_handshakes(1);
         },
         ""},
        {"download closed without an answer after 40 percent",
         [](FakeAuphonic& s, const std::string& uuid, const std::string& output) {
             s.script("GET", "/download/" + uuid + "/" + output, Fault::close_after(CUT_OUTPUT * 4 / 10));
         },
         "Connection lost while downloading"},
        {"download reset after 40 percent by a server without ranges",
         [](FakeAuphonic& s, const std::string& uuid, const std::string& output) {
             // Without ranges the second attempt cannot go on from byte 122880 and has to fetch
             // the output from the start. The setting stays on at the service until the test turns
             // it off after the case.
             s.refuse_ranges(true);
             s.script("GET", "/download/" + uuid + "/" + output, Fault::reset_after(CUT_OUTPUT * 4 / 10));
         },
         "Connection lost while downloading"},
        {"download answered 503 once",
         [](FakeAuphonic& s, const std::string& uuid, const std::string& output) {
             s.script("GET", "/download/" + uuid + "/" + output,
                      Fault::reply(503, {{"error_message", "Busy."}}));
         },
         "Auphonic was not available while downloading"},
    };
    return all;
}

// Messages of a run from any thread; a hook runs on the first message that
// begins with its text.
class HeardMessages {
public:
    // Hooks are used up: each runs for one message only. Set them before the run starts, or the
    // message may already have passed.
    void on(std::string start, std::function<void()> action) {
        std::lock_guard lock(mutex_);
        hooks_.emplace_back(std::move(start), std::move(action));
    }
    // The returned function keeps a pointer to this object, which must outlive the run that calls
    // it.
    ProgressCallback callback() {
        return [this](const std::string& message) {
            std::function<void()> action;
            {
                std::lock_guard lock(mutex_);
                messages_.push_back(message);
                for (auto it = hooks_.begin(); it != hooks_.end(); ++it) {
                    if (message.starts_with(it->first)) {
                        // Taken out before erase destroys the stored pair. The loop has to stop
                        // after the erase, because it makes the iterator unusable.
                        action = std::move(it->second);
                        hooks_.erase(it);
                        break;
                    }
                }
            }
            // Run after the lock is released. An action that asked this object for its messages
            // would otherwise wait for itself, and other threads would be held up while it runs.
            if (action) action();
        };
    }
    // Finds retry sentences by the words they share, whichever transfer and cause they name, in
    // the order they were heard.
    std::vector<std::string> retries() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> found;
        for (const auto& message : messages_)
            if (message.find("Trying again in") != std::string::npos) found.push_back(message);
        return found;
    }
    // A copy made under the lock, so the caller can go through it while messages still arrive.
    std::vector<std::string> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    // Mutable so that the const readers can lock it too.
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    std::vector<std::pair<std::string, std::function<void()>>> hooks_;
};

class NetworkCutTest : public ClientTest {
protected:
    NetworkCutTest() {
        // Sizes and preset are set before each test: one mp3 per production, so a recording
        // take1.wav gives exactly one output, take1.mp3.
        service.set_output_size(CUT_OUTPUT);
        service.set_presets(json::array(
            {{{"preset_name", "Talk"}, {"uuid", "preset-talk"}, {"output_files", {{{"format", "mp3"}}}}}}));
    }

    // Every file of the folder whole: each output holds the service's bytes,
    // and no part file is left.
    void expect_whole_outputs(const std::filesystem::path& folder, const std::set<std::string>& names) {
        // Names are collected as they are met and compared as a whole at the end, so a missing
        // output fails as surely as a leftover part file.
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            found.insert(name);
            // Compared byte for byte, because a download resumed at the wrong place could have the
            // right length and still hold a gap or a repeated stretch.
            EXPECT_EQ(testing::read_file(entry.path()), FakeAuphonic::pattern_content(name, CUT_OUTPUT))
                << name;
        }
        EXPECT_EQ(found, names) << "no part file, no second copy";
    }

    // A batch of the Talk preset, one recording for each of `names`.
    BatchRequest batch_of(std::initializer_list<const char*> names) {
        BatchRequest request;
        request.preset_uuid = "preset-talk";
        // The files are listed in the order given, and a batch's file indexes follow that order.
        for (const char* name : names)
            request.files.push_back(write_file(name, std::string(CUT_RECORDING, 'b')));
        return request;
    }

    // Quick polls and no pauses between the batch's messages.
    static BatchOptions quick_batch_options() {
        BatchOptions options;
        // Only the polling and the gap between messages are shortened; waits before a retry belong
        // to the client and are set there.
        options.wait_step = CUT_POLL_STEP;
        options.announcement_gap = 0ms;
        return options;
    }

    // The upload requests that reached the service whole.
    long whole_uploads() const {
        // Counts since the last clear_requests, so each case has to clear the list. A cut upload
        // has no part or a shorter one and is left out.
        long count = 0;
        for (const auto& request : service.requests())
            if (request.path.ends_with("/upload.json") && !request.parts.empty() &&
                request.parts[0].size == CUT_RECORDING)
                ++count;
        return count;
    }
};

TEST_F(NetworkCutTest, OneProductionRidesOutEachCutAndSaysItOnce) {
    for (const RunCut& cut : run_cuts()) {
        SCOPED_TRACE(cut.name);
        // The hash turns a name with spaces and commas into a plain folder name, one for each cut,
        // so the take1.mp3 of an earlier case cannot stand in for a missing one.
        const auto folder = dir / "outputs" / std::to_string(std::hash<std::string>{}(cut.name));
        auto client = make_client();
        const auto recording = write_file("take1.wav", std::string(CUT_RECORDING, 't'));
        // Productions of earlier cases stay at the service, so the test looks at the growth and
        // not at the total.
        const std::size_t before = service.production_uuids().size();
        CancelFlag cancel;
        HeardMessages heard;
        CreateProduction create = [&] {
            ProductionRecord record =
                client->create_single("take1", "preset-talk", json::object(), std::nullopt);
            // The one moment that fits: the uuid has just become known, and process_one has not
            // called upload yet.
            cut.script(service, record["uuid"], "take1.mp3");
            return record;
        };
        UploadRecordings upload = [&](const std::string& id, const ProgressCallback& progress) {
            client->upload_single(id, recording, progress);
        };

        const auto record =
            process_one(*client, create, upload, cancel, heard.callback(), folder, true, CUT_POLL_STEP);

        ASSERT_TRUE(record);
        EXPECT_TRUE(all_outputs_saved(*record)) << record->dump();
        EXPECT_EQ(service.production_uuids().size(), before + 1) << "exactly one production";
        // For the 503 this is 2, for the other cuts 1: an upload broken off in the middle does not
        // count, and a download cut must not cause the recording to be sent again.
        EXPECT_EQ(whole_uploads(), cut.whole_uploads);
        expect_whole_outputs(folder, {"take1.mp3"});
        const auto retries = heard.retries();
        // Has to be an assertion, since the next line reads the first element.
        ASSERT_EQ(retries.size(), cut.event.empty() ? 2u : 1u) << ::testing::PrintToString(heard.messages());
        // A test for the opening words. With the empty event it holds for whatever was said, so
        // the count above is what checks that case.
        EXPECT_EQ(retries[0].rfind(cut.event, 0), 0u) << retries[0];
        // Undoes what one of the cuts switched on, or the later cases would run against a service
        // without ranges.
        service.refuse_ranges(false);
        service.clear_requests();
    }
}

TEST_F(NetworkCutTest, ACutBeyondTheRetriesEndsInWordsAndCancelDuringAWaitSendsNothingMore) {
    auto client = make_client();
    const auto recording = write_file("take1.wav", std::string(CUT_RECORDING, 't'));
    CancelFlag cancel;
    HeardMessages heard;
    CreateProduction create = [&] {
        ProductionRecord record = client->create_single("take1", "preset-talk", json::object(), std::nullopt);
        // Repeated without end, so each attempt is cut at the same place and the retries are used
        // up.
        service.script("POST", cut_upload_route(record["uuid"]),
                       Fault::close_after(CUT_RECORDING * 4 / 10).repeated(-1));
        return record;
    };
    UploadRecordings upload = [&](const std::string& id, const ProgressCallback& progress) {
        client->upload_single(id, recording, progress);
    };
    try {
        process_one(*client, create, upload, cancel, heard.callback(), dir / "outputs", true, CUT_POLL_STEP);
        // Records the failure without leaving the test, so the part about Cancel below still runs.
        ADD_FAILURE() << "the run succeeded";
    } catch (const ServiceUnavailable& error) {
        EXPECT_STREQ(
            error.what(),
            "Could not upload take1.wav: the connection to Auphonic was lost 4 times. The production "
            "stays in the history; start it again later.");
    }
    // Four attempts have three waits between them, and each wait is announced once.
    EXPECT_EQ(heard.retries().size(), 3u);
    // The retries went to the production already made; creating another for each attempt would
    // show here.
    EXPECT_EQ(service.production_uuids().size(), 1u);

    // The real waits: Cancel pressed as the first retry is said.
    client->set_retry_waits(default_retry_waits());
    std::chrono::steady_clock::time_point pressed;
    HeardMessages waiting;
    // The full sentence is needed for the hook, so it also pins the length of the first wait and
    // the numbering of the attempts.
    waiting.on("Connection lost while uploading take1.wav. Trying again in 5 seconds (attempt 2 of 4).", [&] {
        pressed = std::chrono::steady_clock::now();
        cancel.set();
    });
    service.clear_requests();
    const auto record = process_one(*client, create, upload, cancel, waiting.callback(), dir / "outputs",
                                    true, CUT_POLL_STEP);
    // A cancelled run returns no record and does not throw, unlike the run above that used up its
    // retries.
    EXPECT_FALSE(record);
    // The wait lasts 5 seconds, so finishing within one second of the press shows that Cancel
    // broke it off and did not just come after it.
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 1s);
    // Gives a request sent by mistake time to reach the service before the list is read.
    std::this_thread::sleep_for(100ms);
    const auto requests = service.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_TRUE(requests.back().path.ends_with("/upload.json")) << "nothing is sent after the cut upload";
    // One upload, the one that was cut. A second would mean the retry went out in spite of the
    // cancel.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const auto& r) { return r.path.ends_with("/upload.json"); }),
              1);
}

TEST_F(NetworkCutTest, ABatchRidesOutEachCutWithOneProductionPerRecording) {
    for (const RunCut& cut : run_cuts()) {
        SCOPED_TRACE(cut.name);
        const auto folder = dir / "batch" / std::to_string(std::hash<std::string>{}(cut.name));
        // The batch takes two clients, one for uploading and one for following and downloading, so
        // that both can go on at once.
        auto uploads = make_client();
        auto statuses = make_client();
        const BatchRequest request = batch_of({"take1.wav", "take2.wav", "take3.wav"});
        const BatchOptions options = quick_batch_options();
        const std::size_t before = service.production_uuids().size();
        HeardMessages heard;
        // Once the first file's production exists, its transfers are cut.
        heard.on("Uploading take1.wav.", [&] {
            // The message comes when take1's production is the newest at the service, which is
            // what makes back() the right one to cut.
            const std::string uuid = service.production_uuids().back();
            cut.script(service, uuid, "take1.mp3");
        });
        CancelFlag cancel;

        const BatchResult result =
            run_batch(*uploads, *statuses, request, cancel, heard.callback(), folder, options);

        EXPECT_EQ(result.successes.size(), 3u);
        // The message looks at the first failure only when there is one; reading element 0 of an
        // empty list would be undefined.
        EXPECT_TRUE(result.failures.empty()) << (result.failures.empty() ? "" : result.failures[0].error);
        for (const auto& success : result.successes) EXPECT_TRUE(all_outputs_saved(success.production));
        EXPECT_EQ(service.production_uuids().size(), before + 3) << "one production per recording";
        // The two recordings left alone arrive whole once each. With the 503, take1 adds two,
        // which makes 4; with the other cuts it adds one, which makes 3.
        EXPECT_EQ(whole_uploads(), 2 + cut.whole_uploads);
        expect_whole_outputs(folder, {"take1.mp3", "take2.mp3", "take3.mp3"});
        const auto retries = heard.retries();
        ASSERT_EQ(retries.size(), cut.event.empty() ? 2u : 1u) << ::testing::PrintToString(heard.messages());
        EXPECT_EQ(retries[0].rfind(cut.event, 0), 0u) << retries[0];
        // The name ends at the dot on purpose: upload cuts speak of take1.wav and download cuts of
        // take1.mp3. It shows that the trouble stayed with the file that was cut.
        EXPECT_THAT(retries[0], HasSubstr(" take1."));
        service.refuse_ranges(false);
        service.clear_requests();
    }
}

TEST_F(NetworkCutTest, ABatchFileCutBeyondTheRetriesFailsInWordsAndTheOthersComplete) {
    auto uploads = make_client();
    auto statuses = make_client();
    const BatchRequest request = batch_of({"take1.wav", "take2.wav", "take3.wav"});
    const BatchOptions options = quick_batch_options();
    HeardMessages heard;
    // Here the cut repeats for each attempt, but only on the route of take1's production, so the
    // other two recordings are untouched.
    heard.on("Uploading take1.wav.", [&] {
        service.script("POST", cut_upload_route(service.production_uuids().back()),
                       Fault::close_after(CUT_RECORDING * 4 / 10).repeated(-1));
    });
    CancelFlag cancel;

    const BatchResult result =
        run_batch(*uploads, *statuses, request, cancel, heard.callback(), dir / "batch", options);

    const std::string sentence =
        "Could not upload take1.wav: the connection to Auphonic was lost 4 times. The production stays in "
        "the "
        "history; start it again later.";
    // Asserted, because the text of the first failure is read next.
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].error, sentence);
    EXPECT_EQ(result.successes.size(), 2u);
    // The failed recording keeps its one production; neither the retries nor the end of the batch
    // made another.
    EXPECT_EQ(service.production_uuids().size(), 3u);
    const auto all = heard.messages();
    // The low-level wording of a broken connection must not reach the user in any message,
    // including those said during the retries.
    for (const auto& message : all) {
        EXPECT_THAT(message, ::testing::Not(HasSubstr("Send failure")));
        EXPECT_THAT(message, ::testing::Not(HasSubstr("Broken pipe")));
    }
    // The batch joins the error into a longer line: the closing full stop is cut off and the
    // addition brings its own. Counting 1 also rules out that the failure is told twice.
    EXPECT_EQ(std::count(all.begin(), all.end(),
                         "take1.wav failed: " + sentence.substr(0, sentence.size() - 1) +
                             ". Continuing with the others."),
              1);
}

// Cancel pressed while a batch's download waits to be tried again: the wait
// ends at once, nothing more is sent, no part file or half output is left,
// and the production stays in the journal, so the check of unfinished
// productions saves its output whole. The window's cancel (stop requests, the
// batch ended) and the command line's (the batch kept) alike.
TEST_F(NetworkCutTest, ABatchDownloadCancelledInItsRetryWaitLeavesNoFileAndKeepsTheProductionForTheCheck) {
    for (const bool stop_on_cancel : {true, false}) {
        SCOPED_TRACE(stop_on_cancel ? "the window's cancel" : "the command line's interrupt");
        const auto folder = dir / (stop_on_cancel ? "window" : "cli");
        const auto journal = std::make_shared<Journal>(folder / "data" / "journal.json");
        auto uploads = make_client();
        // Follows and downloads, so this is the client whose waits matter here; the uploading one
        // keeps the short waits of the fixture.
        auto statuses = make_client();
        // The real waits: 5 seconds before the second attempt.
        statuses->set_retry_waits(default_retry_waits());
        const BatchRequest request = batch_of({"take1.wav"});
        const auto outputs = folder / "outputs";
        // The batch has to be in the journal before the run, because batch_files below ties the
        // request's recording to file 0 of this batch.
        journal->begin_batch(
            {request.files, {}, request.preset_uuid, request.algorithms, request.output, outputs});
        BatchOptions options = quick_batch_options();
        options.journal = journal;
        options.batch_files = {0};
        // True stands for the window, where a cancel also ends the batch in the journal; false
        // leaves the batch there for the command line.
        options.stop_on_cancel = stop_on_cancel;
        CancelFlag cancel;
        HeardMessages heard;
        std::string uuid;
        heard.on("Uploading take1.wav.", [&] {
            uuid = service.production_uuids().back();
            // Once: a wait that the cancel did not end would end in a whole download.
            service.script("GET", "/download/" + uuid + "/take1.mp3",
                           Fault::close_after(CUT_OUTPUT * 4 / 10));
        });
        std::chrono::steady_clock::time_point pressed;
        // Runs on the thread that reports the progress, just before the wait begins, so the flag
        // is set when the wait looks at it.
        heard.on("Connection lost while downloading take1.mp3. Trying again in 5 seconds (attempt 2 of 4).",
                 [&] {
                     pressed = std::chrono::steady_clock::now();
                     cancel.set();
                 });

        const BatchResult result =
            run_batch(*uploads, *statuses, request, cancel, heard.callback(), outputs, options);

        EXPECT_LT(std::chrono::steady_clock::now() - pressed, 1s)
            << ::testing::PrintToString(heard.messages());
        EXPECT_TRUE(result.cancelled);
        // A success in spite of the cancel: the production was finished at the service, and only
        // its download is missing, as the two lists below record.
        ASSERT_EQ(result.successes.size(), 1u);
        const ProductionRecord& production = result.successes[0].production;
        EXPECT_EQ(production["_local_downloads"], json::array());
        EXPECT_EQ(production["_download_failures"],
                  json::array({"Downloading stopped. The check of unfinished productions downloads the rest "
                               "when Tarnwick next starts."}));
        EXPECT_THAT(
            heard.messages(),
            Contains(HasSubstr("take1.wav finished at Auphonic; downloading stopped with 0 outputs saved. "
                               "The check of unfinished productions downloads the rest when Tarnwick "
                               "next starts.")));
        // The wording of a completed file must not appear as well, or the user would hear two
        // endings for one recording.
        EXPECT_THAT(heard.messages(), Not(Contains(HasSubstr("take1.wav finished;"))));
        std::this_thread::sleep_for(100ms);
        const auto requests = service.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().path, "/download/" + uuid + "/take1.mp3")
            << "nothing is sent after the cut";
        // Only the cut download itself. The script covers a single request, so a second attempt
        // would have succeeded and left a file.
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [](const auto& r) { return r.path.starts_with("/download/"); }),
                  1);
        // Even with stop_on_cancel nothing is stopped at the service, as the production had
        // already finished there.
        EXPECT_TRUE(service.stopped_productions().empty());
        // Asks for the folder to exist, too: is_empty throws for a path that is not there.
        EXPECT_TRUE(std::filesystem::is_empty(outputs)) << "no part file, no half output";

        // Kept as started; the window's cancel ends the batch, the command line keeps it.
        ASSERT_EQ(journal->entries().size(), 1u);
        EXPECT_EQ(journal->entries()[0].uuid, uuid);
        EXPECT_EQ(journal->entries()[0].state, JournalState::started);
        EXPECT_EQ(journal->batch().has_value(), !stop_on_cancel);
        // Empty for two reasons: after the window's cancel there is no batch, and on the command
        // line the file still has its production in the journal.
        EXPECT_TRUE(journal->batch_files_to_send().empty()) << "its recording is not sent again";
        ASSERT_EQ(journal->entries_to_check().size(), 1u);

        auto client = make_client();
        const CancelFlag untouched;
        // Runs with a new client and a flag that is never set, as the next start would. It finds
        // the started production and downloads its output to the folder named in the entry.
        const RecoveryResult recovered = check_unfinished(
            *client, *journal, untouched, [](const std::string&) {}, CUT_POLL_STEP);
        EXPECT_EQ(recovered.finished, std::vector<std::string>{"take1 finished; 1 output saved."});
        expect_whole_outputs(outputs, {"take1.mp3"});
        EXPECT_TRUE(journal->entries().empty());
        // On the command line the batch leaves only now, when its one file is settled; for the
        // window it was already gone.
        EXPECT_FALSE(journal->batch().has_value());
        // The second pass counts downloads and looks at the last request, so it must begin with an
        // empty list.
        service.clear_requests();
    }
}

}  // namespace
}  // namespace tarnwick
