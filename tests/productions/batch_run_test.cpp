// Batch runs against the local test service, and the texts a run ends with.
#include "productions/batch_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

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

// Progress messages of a run; an action can be hooked to a message, as a user
// pressing Cancel then or the service misbehaving from then on. Hooks run on
// the reporting thread before the worker goes on, and each runs once.
class BatchMessages {
public:
    // Takes no lock, so call it before the run starts or from inside a hook. Setting a second
    // action for the same message replaces the first.
    void on(const std::string& message, std::function<void()> action) { hooks_[message] = std::move(action); }

    // The returned function captures this object, which therefore has to outlive the run that
    // reports to it.
    ProgressCallback callback() {
        return [this](const std::string& message) {
            std::function<void()> action;
            {
                std::lock_guard lock(mutex_);
                messages_.push_back(message);
                if (auto hook = hooks_.find(message); hook != hooks_.end()) {
                    // Taken out of the map before it runs, so a message that is reported again
                    // finds no hook.
                    action = std::move(hook->second);
                    hooks_.erase(hook);
                }
            }
            // Called after the lock is released, because a hook that used messages() or saw()
            // would otherwise block on a mutex its own thread holds. Since the map entry is
            // already gone, the hook may also register new hooks, which the tests below rely on.
            if (action) action();
        };
    }

    // Hands out a copy, so callers can search and iterate without holding the lock.
    std::vector<std::string> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    bool saw(const std::string& message) const {
        // Locking is left to messages(); taking the mutex here as well would deadlock, as it is
        // not recursive.
        const auto all = messages();
        return std::find(all.begin(), all.end(), message) != all.end();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    std::map<std::string, std::function<void()>> hooks_;
};

// Prepares a client for the local service, one preset with an mp3 output and three recordings.
// Tests adjust the request and then call run(); those that go through several cases call run_batch
// themselves with a fresh message log for each case.
class BatchRunTest : public ClientTest {
protected:
    BatchRunTest() {
        client = make_client();
        service.set_presets(json::array(
            {{{"preset_name", "Talk"}, {"uuid", "preset-talk"}, {"output_files", {{{"format", "mp3"}}}}}}));
        request.preset_uuid = "preset-talk";
        for (const char* name : {"alpha.wav", "beta.wav", "gamma.wav"}) {
            // The size leaves room for the upload fault further down, which is set at 500 of these
            // 3000 bytes.
            request.files.push_back(write_file(name, std::string(3000, 'a')));
        }
    }

    BatchResult run() {
        return run_batch(*client, request, cancel, messages.callback(), outputs_folder, FAST_WAIT);
    }

    // The production created last; the fake numbers none, so it is the newest.
    std::string newest_production() const {
        const auto uuids = service.production_uuids();
        return uuids.empty() ? "" : uuids.back();
    }

    // Takes the titles from the bodies of the create requests, in the order the service lists
    // them. The loop variable hides the fixture's own request member.
    std::vector<std::string> created_titles() const {
        std::vector<std::string> titles;
        for (const auto& request : service.requests()) {
            // The exact path keeps out other requests about a production, such as uploads and
            // stops, whose paths are longer.
            if (request.method == "POST" && request.path == "/api/productions.json")
                titles.push_back(json::parse(request.body)["metadata"]["title"]);
        }
        return titles;
    }

    std::unique_ptr<AuphonicClient> client;
    BatchRequest request;
    CancelFlag cancel;
    BatchMessages messages;
    // Can be built from the inherited dir here because base classes are constructed before the
    // members of the derived class.
    std::filesystem::path outputs_folder = dir / "outputs";
};

std::vector<std::string> names_of(const BatchResult& result) {
    std::vector<std::string> names;
    for (const auto& success : result.successes) names.push_back(success.file_name);
    return names;
}

TEST_F(BatchRunTest, EveryFileBecomesItsOwnProductionTitledAfterItsFile) {
    // With two dots in the name, only the last extension may go: the title becomes "talk.final",
    // while results and messages keep "talk.final.mp3".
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
        // The single output of the batch is sent as a list of one object, next to the preset and
        // not instead of it.
        EXPECT_EQ(body["output_files"], json::array({{{"format", "flac"}}}));
    }
    for (const auto& success : result.successes) {
        // One output was asked for, so one saved path is expected per production. The ASSERT also
        // guards the index on the next line.
        ASSERT_EQ(success.production["_local_downloads"].size(), 1u);
        EXPECT_TRUE(std::filesystem::exists(success.production["_local_downloads"][0].get<std::string>()));
    }
    const auto all = messages.messages();
    // Being the very first message, it shows that nothing is reported ahead of the first file.
    EXPECT_EQ(all.front(), "Batch file 1 of 4: alpha.wav.");
    EXPECT_THAT(all, Contains("Batch file 4 of 4: talk.final.mp3."));
}

TEST_F(BatchRunTest, WithoutAPresetEachProductionCarriesOnlyTheBatchSettings) {
    request.preset_uuid.clear();
    request.algorithms = {{"leveler", false}};
    // Keeps only alpha.wav, so there is a single create request to find.
    request.files.resize(1);

    const BatchResult result = run();

    ASSERT_EQ(result.successes.size(), 1u);
    const auto sent = service.requests();
    const auto create = std::find_if(sent.begin(), sent.end(), [](const auto& r) {
        return r.method == "POST" && r.path == "/api/productions.json";
    });
    ASSERT_NE(create, sent.end());
    const json body = json::parse(create->body);
    // An empty preset_uuid must leave the key out altogether, not send it as an empty string.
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
    // The failures are armed by hooks during the run, since a fault set up beforehand could strike
    // alpha.wav, which is processed first. The ids needed for the upload and status paths do not
    // exist yet when this table is built, so the lambdas look them up when they run.
    const std::vector<Case> cases = {
        {"creation refused", "Batch file 2 of 3: beta.wav.",
         [this] {
             service.script("POST", "productions.json", Fault::reply(400, {{"error_message", "Bad title."}}));
         },
         "Bad title."},
        {"upload reset", "Uploading beta.wav.",
         [this] {
             // By the time the upload is announced, beta.wav has its production, so the newest one
             // is the right target.
             service.script("POST", "production/" + newest_production() + "/upload.json",
                            Fault::reset_after(500));
         },
         "Could not upload the recordings"},
        {"production error", "Upload complete. Starting processing.",
         [this] {
             const std::string id = newest_production();
             // The request itself succeeds with 200; it is the production inside the reply that
             // reports an error. The run must take its text from error_message and not from the
             // status string.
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case, so that every round starts with the file in place whatever
        // an earlier failure did to it.
        request.files[1] = write_file("beta.wav", std::string(3000, 'b'));
        BatchMessages seen;
        // The second file's messages come after its "Batch file 2" line.
        seen.on("Batch file 2 of 3: beta.wav.", [&] {
            // The hook for this message has just been used up, so registering it again would never
            // fire; the failure is arranged at once.
            if (c.when == "Batch file 2 of 3: beta.wav.") {
                c.fail();
            } else {
                // A message such as "Upload complete. Starting processing." names no file and
                // comes for alpha.wav too. Hooking it only now makes the failure hit the second
                // file.
                seen.on(c.when, [&] { c.fail(); });
            }
        });

        const BatchResult result =
            run_batch(*client, request, cancel, seen.callback(), outputs_folder, FAST_WAIT);

        EXPECT_FALSE(result.cancelled);
        EXPECT_THAT(names_of(result), ElementsAre("alpha.wav", "gamma.wav"));
        ASSERT_EQ(result.failures.size(), 1u);
        EXPECT_EQ(result.failures[0].file_name, "beta.wav");
        EXPECT_THAT(result.failures[0].error, HasSubstr(c.error_part));
        const auto all = seen.messages();
        const auto failed =
            std::find(all.begin(), all.end(), "beta.wav failed. Continuing with the next file.");
        ASSERT_NE(failed, all.end());
        // The next file has to start directly after the failure line, with no further message
        // about beta.wav in between.
        EXPECT_EQ(*std::next(failed), "Batch file 3 of 3: gamma.wav.");

        const std::string report = format_batch_report(3, result);
        // The counts add up to the three requested files: alpha.wav and gamma.wav completed,
        // beta.wav failed.
        EXPECT_THAT(report, HasSubstr("Completed: 2\nFailed: 1\nCancelled: No"));
        EXPECT_THAT(report, HasSubstr("\nFailed files\nbeta.wav: " + result.failures[0].error));
    }
}

TEST_F(BatchRunTest, CancelStopsTheRunAndLeavesLaterFilesUnstarted) {
    struct Case {
        std::string name;
        std::string cancel_on;
        std::vector<std::string> completed;
        std::size_t created;
        bool stopped;  // the second production was stopped on the service
    };
    // A cancel does not take effect at the message itself. When set on "Batch file 2 of 3", the
    // second production is still created, hence 2 in that case. Only a production that is already
    // processing is stopped on the service.
    const std::vector<Case> cases = {
        // The first file's last step: the run ends before the second starts.
        {"between files", "Downloading completed output alpha.mp3.", {"alpha.wav"}, 1, false},
        {"second created", "Batch file 2 of 3: beta.wav.", {"alpha.wav"}, 2, false},
        {"second uploading", "Uploading beta.wav.", {"alpha.wav"}, 2, false},
        {"second processing", "", {"alpha.wav"}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CancelFlag flag;
        BatchMessages seen;
        // An empty cancel_on stands for the status message, which the first file reports as well.
        // The hook on it is therefore set only once the second file has begun.
        if (c.cancel_on.empty()) {
            // The second file's first status read.
            seen.on("Batch file 2 of 3: beta.wav.",
                    [&] { seen.on("Auphonic status: Audio Processing.", [&] { flag.set(); }); });
        } else {
            seen.on(c.cancel_on, [&] { flag.set(); });
        }
        // The service keeps its productions from case to case, so the new ones are counted as a
        // difference. Requests are cleared instead, which leaves only this run's stop calls to
        // count.
        const std::size_t before = service.production_uuids().size();
        service.clear_requests();

        const BatchResult result =
            run_batch(*client, request, flag, seen.callback(), outputs_folder, FAST_WAIT);

        EXPECT_TRUE(result.cancelled);
        EXPECT_THAT(names_of(result), ElementsAre("alpha.wav"));
        // The interrupted file is neither a success nor a failure. The report shows this as 3
        // requested, 1 completed and 0 failed, and does not name the file.
        EXPECT_TRUE(result.failures.empty());
        EXPECT_EQ(service.production_uuids().size() - before, c.created);
        EXPECT_FALSE(seen.saw("Batch file 3 of 3: gamma.wav."));
        // The second file is announced exactly when its production is created, so both must agree
        // in every case.
        EXPECT_EQ(seen.saw("Batch file 2 of 3: beta.wav."), c.created == 2);
        long stops = 0;
        // Each comparison adds 1 or 0, giving the number of stop requests sent.
        for (const auto& sent : service.requests()) stops += sent.path.ends_with("/stop.json");
        EXPECT_EQ(stops, c.stopped ? 1 : 0);

        const std::string report = format_batch_report(3, result);
        EXPECT_THAT(report, HasSubstr("Requested: 3\nCompleted: 1\nFailed: 0\nCancelled: Yes"));
        EXPECT_THAT(report, Not(HasSubstr("beta.wav")));
        EXPECT_THAT(report, Not(HasSubstr("gamma.wav")));
        EXPECT_THAT(batch_summary(result, outputs_folder), ::testing::StartsWith("Batch cancelled safely. "));
    }
}

TEST_F(BatchRunTest, ACancelBeforeTheFirstFileStartsNothing) {
    cancel.set();
    const BatchResult result = run();
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.successes.empty());
    EXPECT_TRUE(result.failures.empty());
    // The flag is looked at before the first file is announced, so not even "Batch file 1 of 3"
    // may appear.
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_TRUE(service.requests().empty());
}

// The texts, from results made by hand.
BatchSuccess success(const std::string& name, const json& saved, const json& failed) {
    // The two lists under _local_downloads and _download_failures are what the report and the
    // summary draw their output lines and counts from.
    return {name, {{"uuid", name}, {"_local_downloads", saved}, {"_download_failures", failed}}};
}

TEST(BatchReportTest, TheReportListsCompletedFilesWithTheirOutputsThenFailures) {
    BatchResult result;
    // A braced list of strings becomes a JSON array. The empty case is spelled json::array()
    // because empty braces would give null.
    result.successes = {success("a.wav", {"/out/a.mp3", "/out/a.flac"}, json::array()),
                        success("c.wav", {"/out/c.mp3"}, {"c.flac: Network request failed."})};
    result.failures = {{"b.wav", "Bad title."}};
    // A failed download does not make the file a failed one: c.wav stays under the completed
    // files, with the error on a line of its own.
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

    // With no successes and no failures both sections disappear with their headings, and the text
    // ends at the Cancelled line without a newline.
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
    // Each result is written as successes, failures, cancelled. The cases cover singular and
    // plural: 1 output "was" saved, but 0 or 2 "were". Failed downloads are counted over the
    // successes and add a sentence only when there are some and the run was not cancelled.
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
