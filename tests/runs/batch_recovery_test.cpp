// A batch kept in the journal: killed mid-run, checked and continued against
// the local test service; and the journal a run leaves when it ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "runs/batch_continuation.h"
#include "runs/batch_pipeline.h"
#include "runs/recovery.h"
#include "service/client_fixture.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

constexpr auto FAST_WAIT = 5ms;

// What the killed child is told of its parent's service and folders.
constexpr char CHILD_ENDPOINT[] = "TARNWICK_TEST_CHILD_ENDPOINT";
constexpr char CHILD_CA[] = "TARNWICK_TEST_CHILD_CA";
constexpr char CHILD_JOURNAL[] = "TARNWICK_TEST_CHILD_JOURNAL";
constexpr char CHILD_OUTPUTS[] = "TARNWICK_TEST_CHILD_OUTPUTS";

class BatchRecoveryTest : public ClientTest {
protected:
    BatchRecoveryTest() {
        service.set_presets(json::array(
            {{{"preset_name", "Talk"}, {"uuid", "preset-talk"}, {"output_files", {{{"format", "mp3"}}}}}}));
        request.preset_uuid = "preset-talk";
        for (const char* name : {"take1.wav", "take2.wav", "take3.wav", "take4.wav"})
            request.files.push_back(write_file(name, std::string(3000, 'a')));
        options.wait_step = FAST_WAIT;
        options.announcement_gap = 0ms;
    }

    std::shared_ptr<Journal> open_journal() const { return std::make_shared<Journal>(journal_path); }

    // A whole run of `what` with the journal at the places `places` of its batch.
    BatchResult run(const std::shared_ptr<Journal>& journal, const BatchRequest& what,
                    const std::vector<std::size_t>& places, const CancelFlag& flag,
                    const ProgressCallback& update) {
        BatchOptions with_journal = options;
        with_journal.journal = journal;
        with_journal.batch_files = places;
        // Not through the service object: a forked child must not touch it.
        AuphonicClient uploads(TEST_KEY, 5, endpoint);
        AuphonicClient statuses(TEST_KEY, 5, endpoint);
        uploads.set_retry_waits({RETRY_WAIT, RETRY_WAIT, RETRY_WAIT});
        statuses.set_retry_waits({RETRY_WAIT, RETRY_WAIT, RETRY_WAIT});
        return run_batch(uploads, statuses, what, flag, update, outputs, with_journal);
    }

    void begin(Journal& journal) const {
        journal.begin_batch(
            {request.files, {}, request.preset_uuid, request.algorithms, request.output, outputs});
    }

    std::multiset<std::string> saved_files() const {
        std::multiset<std::string> names;
        if (!fs::exists(outputs)) return names;
        for (const auto& entry : fs::directory_iterator(outputs))
            names.insert(entry.path().filename().string());
        return names;
    }

    const ServiceEndpoint endpoint{service.api_base(), service.ca_file().string()};
    BatchRequest request;
    BatchOptions options;
    fs::path journal_path = dir / "data" / "journal.json";
    fs::path outputs = dir / "outputs";
    CancelFlag cancel;
};

// The program dies (SIGKILL) once the second file has started at the service
// and the first is saved: the next start finds the second in the journal,
// downloads it, and continuing sends only the third and fourth; the report
// covers all four.
TEST_F(BatchRecoveryTest, AKilledBatchIsCheckedThenContinuedAndReportedWhole) {
    service.hold_processing("take2.wav", true);
    {
        auto journal = open_journal();
        begin(*journal);
    }
    // The program to kill is this test program again, running the batch alone
    // (a forked copy would inherit the service's threads half way).
    const std::string filter = "--gtest_filter=BatchRecoveryChild.RunsTheBatchUntilItsSecondFileStarts";
    const std::vector<std::string> environment = {
        std::string(CHILD_ENDPOINT) + "=" + endpoint.api_base,
        std::string(CHILD_CA) + "=" + endpoint.ca_bundle,
        std::string(CHILD_JOURNAL) + "=" + journal_path.string(),
        std::string(CHILD_OUTPUTS) + "=" + outputs.string(),
    };
    std::vector<char*> arguments = {const_cast<char*>("batch_recovery_test"),
                                    const_cast<char*>(filter.c_str()), nullptr};
    std::vector<char*> variables;
    for (const std::string& variable : environment) variables.push_back(const_cast<char*>(variable.c_str()));
    for (char** inherited = environ; *inherited != nullptr; ++inherited) variables.push_back(*inherited);
    variables.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, arguments.data(), variables.data()),
              0);
    int status = 0;
    // A child that hangs is ended, and the test fails on its status.
    pid_t ended = 0;
    for (int wait = 0; wait < 600 && ended == 0; ++wait) {
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(100ms);
    }
    if (ended == 0) {
        ::kill(child, SIGTERM);
        ::waitpid(child, &status, 0);
        FAIL() << "the batch never reached its second file";
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    // The next start.
    auto journal = open_journal();
    ASSERT_EQ(journal->entries().size(), 1u);
    EXPECT_EQ(journal->entries()[0].title, "take2");
    EXPECT_EQ(journal->entries()[0].state, JournalState::started);
    EXPECT_EQ(journal->entries()[0].batch_file, std::optional<std::size_t>(1));
    EXPECT_EQ(journal->batch_files_to_send(), (std::vector<std::size_t>{2, 3}));

    service.hold_processing("take2.wav", false);
    auto client = make_client();
    const RecoveryResult recovered = check_unfinished(
        *client, *journal, cancel, [](const std::string&) {}, FAST_WAIT);
    EXPECT_THAT(recovered.finished, ElementsAre("take2 finished; 1 output saved."));
    EXPECT_TRUE(journal->entries().empty());
    EXPECT_EQ(journal->batch_files_to_send(), (std::vector<std::size_t>{2, 3}));
    EXPECT_EQ(continue_batch_label(journal->batch_files_to_send().size()),
              "Continue the interrupted batch (2 files left)");

    // Continue the interrupted batch.
    const std::optional<JournalBatch> before = journal->batch();
    ASSERT_TRUE(before.has_value());
    const std::vector<std::size_t> places = journal->batch_files_to_send();
    const BatchRequest rest = continued_request(*before, places);
    EXPECT_EQ(rest.preset_uuid, "preset-talk");
    const BatchResult continued = run(journal, rest, places, cancel, [](const std::string&) {});
    ASSERT_EQ(continued.successes.size(), 2u);
    const BatchResult whole = whole_batch_result(*before, places, continued);

    std::vector<std::string> completed;
    for (const BatchSuccess& success : whole.successes) completed.push_back(success.file_name);
    EXPECT_THAT(completed, ElementsAre("take1.wav", "take2.wav", "take3.wav", "take4.wav"));
    const std::string report = format_batch_report(before->files.size(), whole);
    EXPECT_THAT(report, HasSubstr("Requested: 4\nCompleted: 4\nFailed: 0\n"));
    EXPECT_THAT(report, HasSubstr("take1.wav\nSaved: " + (outputs / "take1.mp3").string()));
    EXPECT_EQ(saved_files(),
              (std::multiset<std::string>{"take1.mp3", "take2.mp3", "take3.mp3", "take4.mp3"}));
    // Finished with: nothing is left for a later start.
    EXPECT_TRUE(journal->entries().empty());
    EXPECT_FALSE(journal->batch().has_value());
    EXPECT_FALSE(open_journal()->batch().has_value());
}

// The child of the test above: the batch of the journal's file, until the
// program is killed once the second file has started at the service and the
// first is saved. Skipped when run by itself.
TEST(BatchRecoveryChild, RunsTheBatchUntilItsSecondFileStarts) {
    const char* api_base = std::getenv(CHILD_ENDPOINT);
    if (api_base == nullptr) GTEST_SKIP() << "run by AKilledBatchIsCheckedThenContinuedAndReportedWhole";
    const ServiceEndpoint endpoint{api_base, std::getenv(CHILD_CA)};
    auto journal = std::make_shared<Journal>(std::getenv(CHILD_JOURNAL));
    const std::optional<JournalBatch> batch = journal->batch();
    ASSERT_TRUE(batch.has_value());
    std::mutex mutex;
    bool first_saved = false;
    const auto update = [&](const std::string& message) {
        {
            std::lock_guard lock(mutex);
            if (message == "take1.wav finished; 1 output saved.") first_saved = true;
        }
        if (message != "take2.wav is processing at Auphonic.") return;
        for (int wait = 0; wait < 1000; ++wait) {
            {
                std::lock_guard lock(mutex);
                if (first_saved) ::raise(SIGKILL);
            }
            std::this_thread::sleep_for(10ms);
        }
    };
    BatchOptions options;
    options.wait_step = FAST_WAIT;
    options.announcement_gap = 0ms;
    options.journal = journal;
    AuphonicClient uploads(TEST_KEY, 5, endpoint);
    AuphonicClient statuses(TEST_KEY, 5, endpoint);
    const CancelFlag cancel;
    run_batch(uploads, statuses, continued_request(*batch, journal->batch_files_to_send()), cancel, update,
              std::getenv(CHILD_OUTPUTS), options);
    FAIL() << "the run was never cut short";
}

// A recording whose upload was cut off beyond the retries: its production
// stays in the journal, is left out of the check of unfinished productions,
// and "Continue the interrupted batch" sends the recording to it again.
TEST_F(BatchRecoveryTest, AnUploadFailedForGoodIsSentAgainToTheSameProductionWhenTheBatchContinues) {
    auto journal = open_journal();
    begin(*journal);
    CancelFlag flag;
    std::string take2;
    const auto update = [&](const std::string& message) {
        if (message != "Uploading take2.wav.") return;
        take2 = service.production_uuids().back();
        service.script("POST", "production/" + take2 + "/upload.json",
                       testing::Fault::close_after(1000).repeated(4));
    };
    const BatchResult first = run(journal, request, {}, flag, update);
    ASSERT_EQ(first.failures.size(), 1u);
    EXPECT_EQ(
        first.failures[0].error,
        "Could not upload take2.wav: the connection to Auphonic was lost 4 times. The production stays in "
        "the history; start it again later.");
    ASSERT_EQ(journal->entries().size(), 1u);
    EXPECT_EQ(journal->entries()[0].uuid, take2);
    EXPECT_EQ(journal->entries()[0].state, JournalState::created);
    EXPECT_EQ(journal->batch_files_to_send(), std::vector<std::size_t>{1});
    EXPECT_EQ(continue_batch_label(1), "Continue the interrupted batch (1 file left)");

    // The start-up check has nothing to ask about it.
    auto client = make_client();
    const RecoveryResult recovered = check_unfinished(
        *client, *journal, flag, [](const std::string&) {}, FAST_WAIT);
    EXPECT_TRUE(recovered.unstarted.empty());
    EXPECT_TRUE(recovered.failures.empty());
    ASSERT_EQ(journal->entries().size(), 1u);

    const std::optional<JournalBatch> before = journal->batch();
    ASSERT_TRUE(before.has_value());
    const std::vector<std::size_t> places = journal->batch_files_to_send();
    const BatchRequest rest = continued_request(*before, places, journal->entries());
    EXPECT_EQ(rest.productions, std::vector<std::string>{take2});
    const BatchResult continued = run(journal, rest, places, flag, [](const std::string&) {});
    ASSERT_EQ(continued.successes.size(), 1u);
    EXPECT_EQ(service.production_uuids().size(), 4u) << "one production per recording";
    EXPECT_EQ(service.production(take2)["input_file"], "take2.wav");
    EXPECT_THAT(format_batch_report(4, whole_batch_result(*before, places, continued)),
                HasSubstr("Requested: 4\nCompleted: 4\nFailed: 0\n"));
    EXPECT_EQ(saved_files(),
              (std::multiset<std::string>{"take1.mp3", "take2.mp3", "take3.mp3", "take4.mp3"}));
    EXPECT_TRUE(journal->entries().empty());
    EXPECT_FALSE(journal->batch().has_value());
}

// How a run that ends leaves the journal: a failure is a finished file; a
// production the service could not be asked about stays, and its file is not
// sent again; a cancel leaves nothing to continue.
TEST_F(BatchRecoveryTest, ARunLeavesInTheJournalOnlyWhatIsStillAtTheService) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        // Cancels the run once this message is heard, when not empty.
        std::string cancel_on;
        std::size_t entries_left;
        bool batch_left;
        std::vector<std::size_t> to_send;
    };
    const std::vector<Case> cases = {
        {"the service stays unreachable while take4 processes",
         [this] {
             service.hold_processing("take4.wav", true);
             options.outage_tolerance = 50ms;
         },
         "",
         1,
         true,
         {}},
        {"cancelled while take3 uploads",
         [this] { service.hold_processing("take1.wav", true); },
         "Uploading take3.wav",
         0,
         false,
         {}},
        // Last: the service keeps failing take3 from here on.
        {"take3 fails in processing",
         [this] { service.fail_processing("take3.wav", "The audio could not be decoded."); },
         "",
         0,
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "data");
        fs::remove_all(outputs);
        service.hold_processing("take1.wav", false);
        service.hold_processing("take4.wav", false);
        options = BatchOptions{};
        options.wait_step = FAST_WAIT;
        options.announcement_gap = 0ms;
        c.arrange();
        auto journal = open_journal();
        begin(*journal);
        CancelFlag flag;
        const bool outage = c.entries_left > 0;
        // The outage begins once take3 is saved and take4 processes (two threads say so).
        std::mutex mutex;
        int outage_signs = 0;
        const auto update = [&](const std::string& message) {
            if (!c.cancel_on.empty() && message.starts_with(c.cancel_on)) flag.set();
            if (!outage || (message != "take4.wav is processing at Auphonic." &&
                            message != "take3.wav finished; 1 output saved."))
                return;
            std::lock_guard lock(mutex);
            if (++outage_signs == 2) service.set_outage(10s);
        };
        const BatchResult result = run(journal, request, {}, flag, update);
        service.set_outage(0ms);
        EXPECT_EQ(journal->entries().size(), c.entries_left);
        EXPECT_EQ(journal->batch().has_value(), c.batch_left);
        EXPECT_EQ(journal->batch_files_to_send(), c.to_send);
        if (outage) {
            EXPECT_EQ(journal->entries()[0].title, "take4");
            EXPECT_EQ(result.failures.size(), 1u);
        }
        // What was read back at the next start is the same.
        EXPECT_EQ(open_journal()->entries(), journal->entries());
    }
}

}  // namespace
}  // namespace tarnwick
