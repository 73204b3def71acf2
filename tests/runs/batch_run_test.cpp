// Batch runs against the local test service, and the texts a run ends with.
#include "runs/batch_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "runs/batch_pipeline.h"
#include "service/client_fixture.h"
#include "support/files.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using ::testing::Contains;
using ::testing::ElementsAre;
using testing::Fault;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

constexpr auto FAST_WAIT = 5ms;

// Progress messages of a run; an action can be hooked to the first message
// that begins with a text, as a user pressing Cancel then or the service
// misbehaving from then on. Hooks run on the reporting thread before the
// worker goes on, and each runs once.
class BatchMessages {
public:
    void on(const std::string& message, std::function<void()> action) { hooks_[message] = std::move(action); }

    ProgressCallback callback() {
        return [this](const std::string& message) {
            std::function<void()> action;
            {
                std::lock_guard lock(mutex_);
                messages_.push_back(message);
                const auto hook = std::find_if(hooks_.begin(), hooks_.end(), [&message](const auto& entry) {
                    return message.starts_with(entry.first);
                });
                if (hook != hooks_.end()) {
                    action = std::move(hook->second);
                    hooks_.erase(hook);
                }
            }
            if (action) action();
        };
    }

    std::vector<std::string> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    bool saw(const std::string& message) const {
        const auto all = messages();
        return std::find(all.begin(), all.end(), message) != all.end();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    std::map<std::string, std::function<void()>> hooks_;
};

class BatchRunTest : public ClientTest {
protected:
    BatchRunTest() {
        uploads = make_client();
        statuses = make_client();
        service.set_presets(json::array(
            {{{"preset_name", "Talk"}, {"uuid", "preset-talk"}, {"output_files", {{{"format", "mp3"}}}}}}));
        request.preset_uuid = "preset-talk";
        for (const char* name : {"alpha.wav", "beta.wav", "gamma.wav"}) {
            request.files.push_back(write_file(name, std::string(3000, 'a')));
        }
        // Each message reaches the test at once, on the thread that gave it.
        options.wait_step = FAST_WAIT;
        options.announcement_gap = 0ms;
    }

    // Replaces the files with recordings of these names.
    void use_files(const std::vector<std::string>& names) {
        request.files.clear();
        for (const auto& name : names) request.files.push_back(write_file(name, std::string(3000, 'a')));
    }

    BatchResult run() { return run_with(cancel, messages); }

    // A run with its own cancel flag and messages; the state lines go to `states`.
    BatchResult run_with(const CancelFlag& flag, BatchMessages& seen) {
        BatchOptions with_states = options;
        with_states.show_state = [this, lines = states.callback()](const std::string& line) {
            if (on_each_state) on_each_state(line);
            lines(line);
        };
        return run_batch(*uploads, *statuses, request, flag, seen.callback(), outputs_folder, with_states);
    }

    // The production created last; the fake numbers none, so it is the newest.
    std::string newest_production() const {
        const auto uuids = service.production_uuids();
        return uuids.empty() ? "" : uuids.back();
    }

    std::vector<std::string> created_titles() const {
        std::vector<std::string> titles;
        for (const auto& request : service.requests()) {
            if (request.method == "POST" && request.path == "/api/productions.json")
                titles.push_back(json::parse(request.body)["metadata"]["title"]);
        }
        return titles;
    }

    std::vector<std::string> titles_of(const std::vector<std::string>& uuids) const {
        std::vector<std::string> titles;
        for (const auto& uuid : uuids) titles.push_back(service.production(uuid)["metadata"]["title"]);
        return titles;
    }

    // Productions started and not yet done or stopped at the service.
    std::size_t processing_at_service() const {
        std::size_t count = 0;
        for (const auto& uuid : service.production_uuids()) {
            const int status = service.production(uuid).value("status", 9);
            count += status == 1 || status == 4;
        }
        return count;
    }

    std::set<std::string> saved_files() const {
        std::set<std::string> names;
        if (!std::filesystem::exists(outputs_folder)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(outputs_folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    std::unique_ptr<AuphonicClient> uploads;
    std::unique_ptr<AuphonicClient> statuses;
    BatchRequest request;
    BatchOptions options;
    CancelFlag cancel;
    BatchMessages messages;
    // The state lines of the run; `on_each_state` sees each first.
    BatchMessages states;
    std::function<void(const std::string&)> on_each_state;
    std::filesystem::path outputs_folder = dir / "outputs";
};

// Where `message` stands among `all`, or -1.
long position_of(const std::vector<std::string>& all, const std::string& message) {
    const auto found = std::find(all.begin(), all.end(), message);
    return found == all.end() ? -1 : static_cast<long>(found - all.begin());
}

std::vector<std::string> names_of(const BatchResult& result) {
    std::vector<std::string> names;
    for (const auto& success : result.successes) names.push_back(success.file_name);
    return names;
}

TEST_F(BatchRunTest, EveryFileBecomesItsOwnProductionTitledAfterItsFile) {
    request.files.push_back(write_file("talk.final.mp3", "abc"));
    request.algorithms = {{"denoise", true}};
    request.output = json{{"format", "flac"}};

    const BatchResult result = run();

    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(result.failures.empty());
    EXPECT_THAT(names_of(result), ElementsAre("alpha.wav", "beta.wav", "gamma.wav", "talk.final.mp3"));
    EXPECT_THAT(created_titles(), ElementsAre("alpha", "beta", "gamma", "talk.final"));
    for (const auto& sent : service.requests()) {
        if (sent.method != "POST" || sent.path != "/api/productions.json") continue;
        const json body = json::parse(sent.body);
        EXPECT_EQ(body["preset"], "preset-talk");
        EXPECT_EQ(body["algorithms"]["denoise"], true);
        EXPECT_EQ(body["output_files"], json::array({{{"format", "flac"}}}));
    }
    for (const auto& success : result.successes) {
        ASSERT_EQ(success.production["_local_downloads"].size(), 1u);
        EXPECT_TRUE(std::filesystem::exists(success.production["_local_downloads"][0].get<std::string>()));
    }
    const auto all = messages.messages();
    EXPECT_EQ(all.front(), "Batch file 1 of 4: alpha.wav.");
    EXPECT_THAT(all, Contains("Batch file 4 of 4: talk.final.mp3."));
    // Each file's events in their order; status reads are not spoken.
    for (const std::string name : {"alpha.wav", "beta.wav", "gamma.wav", "talk.final.mp3"}) {
        SCOPED_TRACE(name);
        const long processing = position_of(all, name + " is processing at Auphonic.");
        const long finished = position_of(all, name + " finished; 1 output saved.");
        EXPECT_GE(processing, 0);
        EXPECT_GT(finished, processing);
    }
    EXPECT_THAT(all, Not(Contains(::testing::StartsWith("Auphonic status"))));
    EXPECT_EQ(states.messages().back(), "No file is uploading. 0 files processing at Auphonic.");
}

TEST_F(BatchRunTest, WithoutAPresetEachProductionCarriesOnlyTheBatchSettings) {
    request.preset_uuid.clear();
    request.algorithms = {{"leveler", false}};
    request.files.resize(1);

    const BatchResult result = run();

    ASSERT_EQ(result.successes.size(), 1u);
    const auto sent = service.requests();
    const auto create = std::find_if(sent.begin(), sent.end(), [](const auto& r) {
        return r.method == "POST" && r.path == "/api/productions.json";
    });
    ASSERT_NE(create, sent.end());
    const json body = json::parse(create->body);
    EXPECT_FALSE(body.contains("preset"));
    EXPECT_EQ(body["algorithms"]["leveler"], false);
}

// Whatever goes wrong with the second file, the first and third complete and
// the second's error is recorded.
TEST_F(BatchRunTest, AFailingFileNeverStopsTheOthers) {
    struct Case {
        std::string name;
        // Hooked to a message of the second file; arranges its failure.
        std::string when;
        std::function<void()> fail;
        std::string error_part;
    };
    const std::vector<Case> cases = {
        {"creation refused", "Batch file 2 of 3: beta.wav.",
         [this] {
             service.script("POST", "productions.json", Fault::reply(400, {{"error_message", "Bad title."}}));
         },
         "Bad title."},
        {"upload reset at every attempt", "Uploading beta.wav.",
         [this] {
             service.script("POST", "production/" + newest_production() + "/upload.json",
                            Fault::reset_after(500).repeated(-1));
         },
         "Could not upload beta.wav: the connection to Auphonic was lost 4 times. The production stays in "
         "the "
         "history; start it again later."},
        {"production error", "Uploading beta.wav.",
         [this] {
             const std::string id = newest_production();
             service.script("GET", "production/" + id + ".json",
                            Fault::reply(200, {{"data",
                                                {{"uuid", id},
                                                 {"status", 2},
                                                 {"status_string", "Error"},
                                                 {"error_message", "The audio could not be decoded."}}}}));
         },
         "The audio could not be decoded."},
        {"file gone", "Batch file 2 of 3: beta.wav.", [this] { std::filesystem::remove(request.files[1]); },
         "beta.wav"},
        // Opened by then: what the service would get is no longer the file.
        {"recording truncated while it uploads", "Uploading beta.wav.",
         [this] { std::filesystem::resize_file(request.files[1], 100); },
         "beta.wav in " + dir.path().string() + " changed while it was being uploaded."},
        {"recording removed while it uploads", "Uploading beta.wav.",
         [this] { std::filesystem::remove(request.files[1]); },
         "beta.wav was removed from " + dir.path().string() + " while it was being uploaded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        request.files[1] = write_file("beta.wav", std::string(3000, 'b'));
        BatchMessages seen;
        // The second file's messages come after its "Batch file 2" line.
        seen.on("Batch file 2 of 3: beta.wav.", [&] {
            if (c.when == "Batch file 2 of 3: beta.wav.") {
                c.fail();
            } else {
                seen.on(c.when, [&] { c.fail(); });
            }
        });

        const BatchResult result = run_with(cancel, seen);

        EXPECT_FALSE(result.cancelled);
        EXPECT_THAT(names_of(result), ElementsAre("alpha.wav", "gamma.wav"));
        ASSERT_EQ(result.failures.size(), 1u);
        EXPECT_EQ(result.failures[0].file_name, "beta.wav");
        EXPECT_THAT(result.failures[0].error, HasSubstr(c.error_part));
        std::string reason = result.failures[0].error;
        if (reason.ends_with('.')) reason.pop_back();
        const auto all = seen.messages();
        EXPECT_EQ(std::count(all.begin(), all.end(),
                             "beta.wav failed: " + reason + ". Continuing with the others."),
                  1);
        EXPECT_THAT(all, Contains("gamma.wav finished; 1 output saved."));

        const std::string report = format_batch_report(3, result);
        EXPECT_THAT(report, HasSubstr("Completed: 2\nFailed: 1\nCancelled: No"));
        EXPECT_THAT(report, HasSubstr("\nFailed files\nbeta.wav: " + result.failures[0].error));
    }
}

// Every production is held processing at the service until a case lets it go.
TEST_F(BatchRunTest, CancelStopsWhatProcessesStartsNothingNewAndLetsADownloadFinish) {
    struct Case {
        std::string name;
        std::vector<std::string> files;
        // The message, or state line, on which the user presses Cancel.
        std::string cancel_on;
        bool on_state_line;
        std::vector<std::string> completed;
        std::vector<std::string> created;
        std::vector<std::string> stopped;
        // The state line on which alpha is let go, if any.
        std::string let_alpha_go_on;
    };
    const std::vector<Case> cases = {
        {"while the third uploads with two processing",
         {"alpha.wav", "beta.wav", "gamma.wav", "delta.wav"},
         "Uploading gamma.wav.",
         false,
         {},
         {"alpha", "beta", "gamma"},
         {"alpha", "beta"},
         ""},
        {"while the second is created",
         {"alpha.wav", "beta.wav", "gamma.wav"},
         "Batch file 2 of 3: beta.wav.",
         false,
         {},
         {"alpha", "beta"},
         {"alpha"},
         ""},
        // alpha is let go once beta processes too; its download has begun when Cancel comes.
        {"while a download runs",
         {"alpha.wav", "beta.wav"},
         "No file is uploading. 1 file processing at Auphonic. Downloading the outputs of alpha.wav.",
         true,
         {"alpha.wav"},
         {"alpha", "beta"},
         {"beta"},
         "No file is uploading. 2 files processing at Auphonic."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use_files(c.files);
        for (const auto& file : c.files) service.hold_processing(file, true);
        CancelFlag flag;
        BatchMessages seen;
        (c.on_state_line ? states : seen).on(c.cancel_on, [&] { flag.set(); });
        if (!c.let_alpha_go_on.empty())
            states.on(c.let_alpha_go_on, [this] { service.hold_processing("alpha.wav", false); });
        const std::size_t before = service.production_uuids().size();
        const std::size_t stops_before = service.stopped_productions().size();
        service.clear_requests();

        const BatchResult result = run_with(flag, seen);

        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(names_of(result), c.completed);
        EXPECT_TRUE(result.failures.empty());
        const auto uuids = service.production_uuids();
        EXPECT_EQ(titles_of(std::vector<std::string>(uuids.begin() + static_cast<long>(before), uuids.end())),
                  c.created);
        const auto stopped = service.stopped_productions();
        EXPECT_EQ(titles_of(std::vector<std::string>(stopped.begin() + static_cast<long>(stops_before),
                                                     stopped.end())),
                  c.stopped);
        // Nothing was started after the cancel: every start is a stopped or completed one.
        long starts = 0;
        for (const auto& sent : service.requests()) starts += sent.path.ends_with("/start.json");
        EXPECT_EQ(starts, static_cast<long>(c.stopped.size() + c.completed.size()));
        for (const auto& success : result.successes) {
            ASSERT_EQ(success.production["_local_downloads"].size(), 1u);
            EXPECT_TRUE(success.production["_download_failures"].empty());
        }

        const std::string report = format_batch_report(c.files.size(), result);
        EXPECT_THAT(report, HasSubstr("Requested: " + std::to_string(c.files.size()) + "\nCompleted: " +
                                      std::to_string(c.completed.size()) + "\nFailed: 0\nCancelled: Yes"));
        EXPECT_THAT(batch_summary(result, outputs_folder), ::testing::StartsWith("Batch cancelled safely. "));
    }
}

TEST_F(BatchRunTest, ACancelBeforeTheFirstFileStartsNothing) {
    cancel.set();
    const BatchResult result = run();
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.successes.empty());
    EXPECT_TRUE(result.failures.empty());
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_TRUE(service.requests().empty());
}

// The second file fails at its upload, the fourth in processing; alpha is
// held at the service until gamma has finished, so the files end out of
// list order.
TEST_F(BatchRunTest, FailuresAtUploadAndInProcessingLeaveTheOthersCompletedInListOrder) {
    use_files({"alpha.wav", "beta.wav", "gamma.wav", "delta.wav", "epsilon.wav"});
    service.fail_processing("delta.wav", "The audio could not be decoded.");
    service.hold_processing("alpha.wav", true);
    messages.on("Uploading beta.wav.", [this] {
        service.script("POST", "production/" + newest_production() + "/upload.json",
                       Fault::reset_after(500).repeated(-1));
    });
    messages.on("gamma.wav finished; 1 output saved.",
                [this] { service.hold_processing("alpha.wav", false); });

    const BatchResult result = run();

    EXPECT_FALSE(result.cancelled);
    EXPECT_THAT(names_of(result), ElementsAre("alpha.wav", "gamma.wav", "epsilon.wav"));
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_EQ(result.failures[0].file_name, "beta.wav");
    EXPECT_THAT(result.failures[0].error, HasSubstr("Could not upload beta.wav"));
    EXPECT_EQ(result.failures[1].file_name, "delta.wav");
    EXPECT_EQ(result.failures[1].error, "The audio could not be decoded.");
    // Each output saved once, under its own name.
    EXPECT_EQ(saved_files(), (std::set<std::string>{"alpha.mp3", "gamma.mp3", "epsilon.mp3"}));

    const auto all = messages.messages();
    EXPECT_GT(position_of(all, "alpha.wav finished; 1 output saved."),
              position_of(all, "gamma.wav finished; 1 output saved."));
    EXPECT_THAT(all,
                Contains("delta.wav failed: The audio could not be decoded. Continuing with the others."));
    EXPECT_THAT(all, Contains(::testing::StartsWith("beta.wav failed: Could not upload beta.wav")));

    const std::string report = format_batch_report(5, result);
    EXPECT_THAT(report, HasSubstr("Requested: 5\nCompleted: 3\nFailed: 2\nCancelled: No\n\nCompleted files\n"
                                  "alpha.wav\nSaved: " +
                                  (outputs_folder / "alpha.mp3").string() +
                                  "\ngamma.wav\nSaved: " + (outputs_folder / "gamma.mp3").string() +
                                  "\nepsilon.wav\nSaved: " + (outputs_folder / "epsilon.mp3").string() +
                                  "\n\nFailed files\nbeta.wav: "));
    EXPECT_THAT(report, ::testing::EndsWith("\ndelta.wav: The audio could not be decoded."));
}

// Twelve files, all held at the service: the limit grows while none is done,
// up to its ceiling, and stays there however long the oldest waits. At the
// ceiling the newest production is let go, so the eleventh upload waits for
// the tenth file and the twelfth for the eleventh; the others go once the
// twelfth processes.
TEST_F(BatchRunTest, TheLimitGrowsToItsCeilingWhileNoneIsDoneAndTheReportKeepsListOrder) {
    std::vector<std::string> files;
    for (const char* name : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota",
                             "kappa", "lambda", "mu"})
        files.push_back(std::string(name) + ".wav");
    use_files(files);
    for (const auto& file : files) service.hold_processing(file, true);
    std::size_t most_processing = 0;
    std::vector<std::size_t> created_while_waiting;
    std::string waiting_file;
    // Ten wait at the ceiling for a while before the first is let go.
    const auto held_for = 400ms;
    std::thread letting_go;
    std::chrono::steady_clock::time_point ceiling_reached;
    std::size_t created_after_hold = 0;
    on_each_state = [&](const std::string& line) {
        most_processing = std::max(most_processing, processing_at_service());
        const std::string waiting = "Waiting for a production to finish before uploading ";
        if (!line.starts_with(waiting)) return;
        const std::string file = line.substr(waiting.size(), line.find(',') - waiting.size());
        // Only a wait at the ceiling lets one go; a wait while the limit grows passes by itself.
        if (file == waiting_file || processing_at_service() < MAX_WAITING_PRODUCTIONS) return;
        waiting_file = file;
        const std::size_t created = service.production_uuids().size();
        created_while_waiting.push_back(created);
        if (created_while_waiting.size() > 1) return service.hold_processing(files[created - 1], false);
        ceiling_reached = std::chrono::steady_clock::now();
        letting_go = std::thread([&, created] {
            std::this_thread::sleep_for(held_for);
            created_after_hold = service.production_uuids().size();
            service.hold_processing(files[created - 1], false);
        });
    };
    messages.on("mu.wav is processing at Auphonic.", [&] {
        for (const auto& file : files) service.hold_processing(file, false);
    });

    const BatchResult result = run();
    if (letting_go.joinable()) letting_go.join();

    EXPECT_EQ(most_processing, MAX_WAITING_PRODUCTIONS);
    EXPECT_EQ(result.most_waiting, MAX_WAITING_PRODUCTIONS);
    EXPECT_EQ(created_while_waiting, (std::vector<std::size_t>{10, 11}));
    // The oldest waited far longer than ten uploads, and the limit stayed.
    EXPECT_EQ(created_after_hold, 10u);
    EXPECT_EQ(names_of(result), std::vector<std::string>(files.begin(), files.end()));
    EXPECT_TRUE(result.failures.empty());
    const auto all = messages.messages();
    // kappa and lambda were let go first, and finished first.
    EXPECT_LT(position_of(all, "kappa.wav finished; 1 output saved."),
              position_of(all, "alpha.wav finished; 1 output saved."));
    EXPECT_LT(position_of(all, "lambda.wav finished; 1 output saved."),
              position_of(all, "alpha.wav finished; 1 output saved."));

    // While ten waited at the ceiling: one read of the list a round, a round
    // every POLL_WAIT_STEPS waits, and no production read on its own.
    std::size_t list_reads = 0;
    std::size_t own_reads = 0;
    for (const auto& sent : service.requests()) {
        if (sent.method != "GET" || sent.arrived < ceiling_reached ||
            sent.arrived > ceiling_reached + held_for)
            continue;
        if (sent.path == "/api/productions.json") {
            ++list_reads;
            EXPECT_THAT(sent.target, HasSubstr("limit=" + std::to_string(STATUS_LIST_LENGTH)));
        }
        own_reads += sent.path.starts_with("/api/production/");
    }
    const auto round = POLL_WAIT_STEPS * options.wait_step;
    EXPECT_GE(list_reads, 1u);
    EXPECT_LE(list_reads, static_cast<std::size_t>(held_for / round) + 1);
    EXPECT_EQ(own_reads, 0u);
}

// The local test service's processing time against the uploads' own: the
// limit grows while processing is slow, never past its ceiling, and comes
// back to the first limit, or stays there, while it is fast.
TEST_F(BatchRunTest, TheLimitFollowsTheServicesProcessingTime) {
    struct Case {
        std::string name;
        std::chrono::milliseconds processing;
        // Upload bodies per second; 0 full speed.
        std::uint64_t throttle;
        std::size_t files;
        // Processing turns fast (1 ms) when this file's upload begins; 0 never.
        std::size_t fast_from;
        // The highest limit of the run, and its last one.
        std::size_t least_highest_limit;
        std::size_t most_highest_limit;
        std::size_t last_limit;
        std::size_t least_waiting;
        std::size_t most_waiting;
    };
    const std::vector<Case> cases = {
        // Every file of the batch waits at the service at once.
        {"slow", 1500ms, 0, 6, 0, 6, MAX_WAITING_PRODUCTIONS, 0, 6, 6},
        // Uploads of 200 ms; after the third, processing is done at once.
        {"slow, then fast", 2000ms, 15000, 8, 4, 3, MAX_WAITING_PRODUCTIONS, FIRST_WAITING_LIMIT, 1,
         MAX_WAITING_PRODUCTIONS},
        {"fast", 1ms, 15000, 3, 0, FIRST_WAITING_LIMIT, FIRST_WAITING_LIMIT, FIRST_WAITING_LIMIT, 1,
         FIRST_WAITING_LIMIT},
    };
    // Outputs of 100 bytes: a download is short beside an upload.
    service.set_output_size(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < c.files; ++i) names.push_back("take-" + std::to_string(i + 1) + ".wav");
        use_files(names);
        service.set_processing_time(c.processing);
        service.set_throttle(c.throttle);
        BatchMessages seen;
        if (c.fast_from > 0)
            seen.on("Batch file " + std::to_string(c.fast_from) + " of ",
                    [this] { service.set_processing_time(1ms); });
        std::vector<std::size_t> limits;
        options.limit_changed = [&limits](std::size_t limit) { limits.push_back(limit); };

        const BatchResult result = run_with(cancel, seen);
        service.set_throttle(0);
        service.set_processing_time(0ms);

        EXPECT_EQ(result.successes.size(), c.files);
        ASSERT_FALSE(limits.empty());
        EXPECT_EQ(limits.front(), FIRST_WAITING_LIMIT);
        const std::size_t highest = *std::max_element(limits.begin(), limits.end());
        EXPECT_GE(highest, c.least_highest_limit);
        EXPECT_LE(highest, c.most_highest_limit);
        if (c.last_limit > 0) {
            EXPECT_EQ(limits.back(), c.last_limit);
        }
        EXPECT_GE(result.most_waiting, c.least_waiting);
        EXPECT_LE(result.most_waiting, c.most_waiting);
    }
}

// Three productions process when the service goes away: a short outage is
// ridden out, a long one ends each of them once its tolerance has passed.
TEST_F(BatchRunTest, AnOutageWhileThreeProcessEndsInTheirCompletionOrBeyondToleranceInTheirFailure) {
    struct Case {
        std::string name;
        std::chrono::milliseconds outage;
        std::chrono::milliseconds tolerance;
        std::vector<std::string> completed;
        std::size_t failed;
    };
    const std::vector<Case> cases = {
        {"short outage", 1s, 10s, {"alpha.wav", "beta.wav", "gamma.wav"}, 0},
        {"beyond the tolerance", 10s, 100ms, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& file : request.files) service.hold_processing(file.filename().string(), true);
        BatchMessages seen;
        seen.on("gamma.wav is processing at Auphonic.", [&] {
            service.set_outage(c.outage);
            for (const auto& file : request.files) service.hold_processing(file.filename().string(), false);
        });
        options.outage_tolerance = c.tolerance;

        const BatchResult result = run_with(cancel, seen);
        service.set_outage(0ms);

        EXPECT_EQ(names_of(result), c.completed);
        ASSERT_EQ(result.failures.size(), c.failed);
        // Each production's own read ends it, though the list read found the service gone first.
        for (const auto& failure : result.failures) {
            EXPECT_THAT(failure.error, HasSubstr(" at production/"));
            EXPECT_THAT(failure.error, HasSubstr("temporarily unavailable"));
        }
        const auto all = seen.messages();
        EXPECT_EQ(std::count(all.begin(), all.end(), UNREACHABLE_MESSAGE), 1);
    }
}

// The texts, from results made by hand.
BatchSuccess success(const std::string& name, const json& saved, const json& failed) {
    return {name, {{"uuid", name}, {"_local_downloads", saved}, {"_download_failures", failed}}, 0};
}

TEST(BatchReportTest, TheReportListsCompletedFilesWithTheirOutputsThenFailures) {
    BatchResult result;
    result.successes = {success("a.wav", {"/out/a.mp3", "/out/a.flac"}, json::array()),
                        success("c.wav", {"/out/c.mp3"}, {"c.flac: Network request failed."})};
    result.failures = {{"b.wav", "Bad title.", 1}};
    EXPECT_EQ(format_batch_report(3, result),
              "Batch processing report\n"
              "\n"
              "Requested: 3\n"
              "Completed: 2\n"
              "Failed: 1\n"
              "Cancelled: No\n"
              "\n"
              "Completed files\n"
              "a.wav\n"
              "Saved: /out/a.mp3\n"
              "Saved: /out/a.flac\n"
              "c.wav\n"
              "Saved: /out/c.mp3\n"
              "Output download failed: c.flac: Network request failed.\n"
              "\n"
              "Failed files\n"
              "b.wav: Bad title.");

    BatchResult nothing;
    nothing.cancelled = true;
    EXPECT_EQ(format_batch_report(2, nothing),
              "Batch processing report\n\nRequested: 2\nCompleted: 0\nFailed: 0\nCancelled: Yes");
}

TEST(BatchReportTest, TheSummaryCountsFilesOutputsAndFailedDownloads) {
    struct Case {
        std::string name;
        BatchResult result;
        std::string expected;
    };
    const std::filesystem::path folder = "/home/u/Outputs";
    const std::vector<Case> cases = {
        {"all well",
         {{success("a.wav", {"/o/a.mp3"}, json::array()), success("b.wav", {"/o/b.mp3"}, json::array())},
          {},
          false},
         "Batch finished. 2 completed, 0 failed, and 2 outputs were saved in /home/u/Outputs."},
        {"one failed download",
         {{success("a.wav", {"/o/a.mp3"}, {"a.flac: gone."})}, {{"b.wav", "Bad."}}, false},
         "Batch finished. 1 completed, 1 failed, and 1 output was saved in /home/u/Outputs. 1 output "
         "download "
         "failed; details are in the batch report."},
        {"two failed downloads",
         {{success("a.wav", json::array(), {"x", "y"})}, {}, false},
         "Batch finished. 1 completed, 0 failed, and 0 outputs were saved in /home/u/Outputs. 2 output "
         "downloads "
         "failed; details are in the batch report."},
        {"cancelled, download failure not mentioned",
         {{success("a.wav", {"/o/a.mp3"}, {"Downloading stopped. Files already saved have been kept."})},
          {},
          true},
         "Batch cancelled safely. 1 completed, 0 failed, and 1 output was saved in /home/u/Outputs before "
         "cancellation."},
        {"nothing done",
         {{}, {{"a.wav", "Bad."}, {"b.wav", "Bad."}}, false},
         "Batch finished. 0 completed, 2 failed, and 0 outputs were saved in /home/u/Outputs."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(batch_summary(c.result, folder), c.expected);
    }
}

}  // namespace
}  // namespace tarnwick
