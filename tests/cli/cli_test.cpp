// tarnwick-cli run as a process against the local test service: what it
// prints, where, and how it ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "cli/cli_process.h"
#include "fakes/fake_auphonic.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// Saved by save_key() and later searched for in the program's output, so it has to be a string
// that no ordinary message contains.
constexpr char KEY[] = "test-key-5f2c9a";

// What one process left behind once it ended. The two streams stay apart because the tests check
// that results go to standard output and progress sentences and errors to standard error.
struct Finished {
    int code;
    std::string output;
    std::string error;
};

// A test usually saves the key, makes small recordings, runs the program to its end and then
// compares three views of the same run: what the process printed, what the test service received,
// and what the journal on disk still holds. The processes share nothing in memory; a later command
// sees an earlier one through the files under dir / "home" and the productions in the service.
class CliTest : public ::testing::Test {
protected:
    // The three presets cover the cases the tests tell apart: singletrack with an output file of
    // its own, singletrack without one, and multitrack. Their names and order appear word for word
    // in the expected texts, so a change here reaches the usage and preset tests.
    CliTest() : service(dir / "certs") {
        service.set_presets(json::array(
            {{{"preset_name", "Podcast speech"},
              {"uuid", "preset-podcast"},
              {"is_multitrack", false},
              {"output_files", {{{"format", "mp3"}, {"bitrate", 192}}}}},
             {{"preset_name", "Quiet room"}, {"uuid", "preset-quiet"}, {"is_multitrack", false}},
             {{"preset_name", "Interview mix"}, {"uuid", "preset-interview"}, {"is_multitrack", true}}}));
    }

    // Moves the home and XDG folders below the temporary folder, so a run neither reads nor
    // changes the real user's settings. It also means that deleting dir / "home" takes the saved
    // key and the journal away together.
    std::map<std::string, std::string> environment() const {
        const fs::path home = dir / "home";
        return {{"HOME", home.string()},
                {"XDG_DATA_HOME", (home / "data").string()},
                {"XDG_CONFIG_HOME", (home / "config").string()},
                {"XDG_STATE_HOME", (home / "state").string()},
                {"XDG_CACHE_HOME", (home / "cache").string()},
                {"TARNWICK_TEST_API_BASE", service.api_base()},
                {"TARNWICK_TEST_CA_BUNDLE", service.ca_file().string()},
                {"TARNWICK_TEST_POLL_STEP_MS", "5"},
                {"TARNWICK_TEST_UPLOAD_PERIOD_MS", "100"}};
    }

    // Returns while the program is still running, for a test that has to act in the middle of a
    // run. Use run() when the end result is enough.
    std::unique_ptr<testing::CliProcess> start(const std::vector<std::string>& arguments,
                                               const std::string& input = "") const {
        return std::make_unique<testing::CliProcess>(TARNWICK_CLI_PROGRAM, arguments, environment(), input);
    }

    // Waits for the end before reading the two streams, so that the texts are complete when they
    // are compared.
    Finished run(const std::vector<std::string>& arguments, const std::string& input = "") const {
        auto process = start(arguments, input);
        const int code = process->wait();
        return {code, process->output(), process->error()};
    }

    // The key goes in through standard input, closed by a newline, and not as an argument. A
    // failed ASSERT leaves this helper but not the calling test, which then goes on without a key.
    void save_key() const {
        const Finished saved = run({"key", "set"}, std::string(KEY) + "\n");
        ASSERT_EQ(saved.code, 0) << saved.error;
    }

    // Writes size bytes of the letter r, which is no real audio; the service decides by file name
    // what fails or waits. Asking for the same name again overwrites the file.
    fs::path recording(const std::string& name, std::size_t size = 2000) const {
        const fs::path path = dir / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a process can open the path.
        std::ofstream(path, std::ios::binary) << std::string(size, 'r');
        return path;
    }

    // A missing file gives a null value and a broken one a discarded value, neither of which
    // throws here. Calling value() on either does throw, because they are not objects, so a test
    // that expects an empty list of productions also needs a readable journal.
    json journal() const {
        std::ifstream file(dir / "home" / "data" / "Tarnwick" / "journal.json");
        return file ? json::parse(file, nullptr, false) : json();
    }

    // Counts over all the requests the service has recorded since the test began. The figure
    // therefore adds up across several runs: the interrupt test sees 2 and, after resume, 4.
    std::size_t created() const {
        std::size_t count = 0;
        for (const auto& request : service.requests())
            if (request.method == "POST" && request.path == "/api/productions.json") ++count;
        return count;
    }

    // Has to stay the first member: service and outputs are both initialised from it, and members
    // are built in the order of their declaration. Going in reverse, the service ends before its
    // folder is removed.
    testing::TempDir dir;
    testing::FakeAuphonic service;
    // The fixture does not create this folder, so a test that saves into it also shows that the
    // program makes it.
    const fs::path outputs = dir / "outputs";
};

// Produces the same recording twice into one folder, choosing the preset by name and then by uuid.
// The second run must find a free name and leave the first result in place.
TEST_F(CliTest, ProduceSavesEveryOutputUnderAFreeNameAndReportsItAsJson) {
    save_key();
    const fs::path file = recording("episode.wav");
    // The chosen preset has one output format of its own, which is why one saved file is expected
    // below.
    const Finished first = run({"produce", file.string(), "--preset", "Podcast speech", "--title",
                                "Episode 7", "--output-folder", outputs.string(), "--json"});
    ASSERT_EQ(first.code, 0) << first.error;
    const json result = json::parse(first.output);
    EXPECT_EQ(result["title"], "Episode 7");
    EXPECT_EQ(result["status"], "Done");
    // Stops the test when the list is empty, since the next line reads element 0 of a constant
    // array without a bounds check.
    ASSERT_EQ(result["saved"].size(), 1u);
    const fs::path saved = result["saved"][0].get<std::string>();
    EXPECT_EQ(saved.parent_path(), outputs);
    EXPECT_TRUE(fs::is_regular_file(saved));
    EXPECT_TRUE(result["download_failures"].empty());
    // The window program's sentences, one a line, on standard error only.
    EXPECT_THAT(first.error, HasSubstr("Creating the Auphonic production.\n"));
    EXPECT_THAT(first.error, HasSubstr("Uploading episode.wav.\n"));
    EXPECT_THAT(first.error, HasSubstr("Auphonic status: Done.\n"));
    // A finished production leaves the journal. The empty array stands in when the key is absent,
    // so an absent and an empty list both pass.
    EXPECT_TRUE(journal().value("productions", json::array()).empty()) << journal().dump();

    // The same production again: the first file is never replaced.
    const Finished second = run({"produce", file.string(), "--preset-uuid", "preset-podcast", "--title",
                                 "Episode 7", "--output-folder", outputs.string()});
    ASSERT_EQ(second.code, 0) << second.error;
    // Without --json the saved path is the first line of the output, so the text up to the first
    // newline is the path.
    const std::string again = second.output.substr(0, second.output.find('\n'));
    EXPECT_NE(fs::path(again), saved);
    EXPECT_THAT(again, HasSubstr(" (2)"));
    EXPECT_TRUE(fs::is_regular_file(saved));
}

// One file that fails does not stop the batch: the other two complete, yet the exit code is 1. The
// failing file stands second so that the work on the third shows the batch going on.
TEST_F(CliTest, BatchWithOneFailingFileEndsWithOneAndWritesItsReport) {
    save_key();
    service.fail_processing("bad.wav", "The audio could not be decoded.");
    // The odd capitals are deliberate input: the preset is saved as "Podcast speech" and must be
    // found whatever the case.
    const Finished finished = run({"batch", recording("good.wav").string(), recording("bad.wav").string(),
                                   recording("fine.wav").string(), "--preset", "podcast SPEECH",
                                   "--output-folder", outputs.string(), "--json"});
    EXPECT_EQ(finished.code, 1) << finished.error;
    const json result = json::parse(finished.output);
    EXPECT_EQ(result["requested"], 3);
    EXPECT_EQ(result["completed"].size(), 2u);
    ASSERT_EQ(result["failed"].size(), 1u);
    EXPECT_EQ(result["failed"][0]["file"], "bad.wav");
    EXPECT_THAT(result["failed"][0]["error"].get<std::string>(), HasSubstr("could not be decoded"));
    EXPECT_THAT(finished.error, HasSubstr("Batch file 2 of 3: bad.wav.\n"));
    EXPECT_THAT(finished.error,
                HasSubstr("bad.wav failed: The audio could not be decoded. Continuing with the others.\n"));
    // The report beside the outputs says what the JSON says.
    const fs::path report = result["report_file"].get<std::string>();
    EXPECT_EQ(report.parent_path(), outputs);
    std::ifstream file(report);
    // The extra parentheses around the first iterator are needed; without them the line would
    // declare a function and not read the file.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_THAT(text, HasSubstr("bad.wav"));
    EXPECT_THAT(text, HasSubstr("could not be decoded"));
    EXPECT_THAT(text, HasSubstr("good.wav"));
    // Without --json the report itself is the result.
    const Finished plain = run({"batch", recording("bad.wav").string(), "--output-folder", outputs.string()});
    EXPECT_EQ(plain.code, 1);
    EXPECT_THAT(plain.output, HasSubstr("could not be decoded"));
    // The number 2 comes from the report of the first batch, which is still in the same folder and
    // must not be overwritten.
    EXPECT_THAT(plain.output,
                HasSubstr("Report saved as " + (outputs / "Batch processing report (2).txt").string()));
}

// Catches the batch with its three files in three states: the first processing, the second
// uploading, the third untouched. The interrupt must keep the first for later, drop the second and
// never create the third; resume then completes all three.
TEST_F(CliTest, InterruptDuringAnUploadStartsNothingMoreAndKeepsTheProcessingProductionForResume) {
    save_key();
    // The first file processes until released; the second uploads slowly.
    service.hold_processing("first.wav", true);
    // The second file is 4 << 20 = 4,194,304 bytes, 64 times this figure of 65,536, so its upload
    // lasts long enough to be interrupted. The other two have 1000 bytes and pass quickly.
    service.set_throttle(64 * 1024);
    auto process =
        start({"batch", recording("first.wav", 1000).string(), recording("second.wav", 4 << 20).string(),
               recording("third.wav", 1000).string(), "--output-folder", outputs.string()});
    // Waiting for this sentence places the interrupt inside the second upload. Sent earlier, it
    // could arrive before the second production exists and the count of 2 below would not hold.
    ASSERT_TRUE(process->wait_for_error("Uploading second.wav.")) << process->error();
    process->interrupt();
    // 130 is the shell convention for a program ended by an interrupt: 128 plus signal number 2.
    EXPECT_EQ(process->wait(), 130) << process->error();
    EXPECT_THAT(process->error(), HasSubstr("Cancelling safely"));
    EXPECT_THAT(process->error(), HasSubstr("resume --continue-batch"));
    // Nothing was created after the interrupt, and nothing was stopped.
    EXPECT_EQ(created(), 2u);
    EXPECT_TRUE(service.stopped_productions().empty());
    const json kept = journal();
    // Two productions were created but one is kept. The second never got its whole file, so there
    // is nothing of it to fetch later.
    ASSERT_EQ(kept["productions"].size(), 1u) << kept.dump();
    // No --title was given, so the title is the file name without its extension.
    EXPECT_EQ(kept["productions"][0]["title"], "first");
    EXPECT_EQ(kept["productions"][0]["state"], "started");
    EXPECT_TRUE(service.has_production(kept["productions"][0]["uuid"]));

    // resume fetches the first file's outputs and sends the other two.
    service.set_throttle(0);
    service.hold_processing("first.wav", false);
    // The hold and the throttle are lifted first, because resume waits for the first production to
    // finish and uploads the second file anew.
    const Finished resumed = run({"resume", "--continue-batch"});
    EXPECT_EQ(resumed.code, 0) << resumed.error;
    EXPECT_THAT(resumed.error, HasSubstr("first finished; 1 output saved."));
    EXPECT_THAT(resumed.output, HasSubstr("Requested: 3\nCompleted: 3\nFailed: 0"));
    EXPECT_EQ(created(), 4u);
    EXPECT_TRUE(journal().value("productions", json::array()).empty()) << journal().dump();
    // On a value that is not constant, operator[] gives null for a key that is absent, so both a
    // missing batch and a null one pass.
    EXPECT_TRUE(journal()["batch"].is_null()) << journal().dump();
}

// Runs one command for each row and ties the exit code to the cause: 3 for a missing or refused
// key, 4 for a service that does not answer, 0 when all is well.
TEST_F(CliTest, KeyAndServiceProblemsHaveTheirOwnExitCodes) {
    struct Case {
        const char* name;
        bool key_saved;
        std::vector<std::string> arguments;
        // May be null, which stands for a service that behaves normally.
        std::function<void(testing::FakeAuphonic&)> setup;
        int code;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"no key saved", false, {"presets"}, nullptr, 3, "No Auphonic API key is saved."},
        {"key refused",
         true,
         {"key", "check"},
         [](testing::FakeAuphonic& fake) {
             // The reply has to be used up by this row's request, since the last row and the check
             // after the loop run the same command and expect success.
             fake.script("GET", "user.json",
                         testing::Fault::reply(401, {{"error_message", "Invalid API key."}}));
         },
         3,
         "Invalid API key."},
        {"key refused mid-production",
         true,
         {"presets"},
         [](testing::FakeAuphonic& fake) {
             // A 403 counts as a key problem just as the 401 above does, and the message names the
             // command that puts it right.
             fake.script("GET", "presets.json",
                         testing::Fault::reply(403, {{"error_message", "Forbidden."}}));
         },
         3,
         "tarnwick-cli key set"},
        {"service down",
         true,
         {"history"},
         [](testing::FakeAuphonic& fake) { fake.set_outage(std::chrono::seconds(30)); },
         4,
         "Service temporarily unavailable."},
        {"key works", true, {"key", "check"}, nullptr, 0, "The API key works."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Throws away the key of the row before, so that key_saved alone decides whether this row
        // has one.
        fs::remove_all(dir / "home");
        if (test.key_saved) save_key();
        // Comes after save_key(), so the outage of the row before may still be on while the key is
        // stored; saving is expected to work without an answer from the service.
        service.set_outage(std::chrono::milliseconds(0));
        if (test.setup) test.setup(service);
        const Finished finished = run(test.arguments);
        EXPECT_EQ(finished.code, test.code) << finished.error;
        EXPECT_THAT(finished.error, HasSubstr(test.said));
        // Searches both streams at once, so that a key echoed in either one fails the row.
        EXPECT_THAT(finished.error + finished.output, Not(HasSubstr(KEY)));
    }
    service.set_outage(std::chrono::milliseconds(0));
    const Finished account = run({"key", "check"});
    EXPECT_THAT(account.output, HasSubstr("Account name: tester\n"));
}

// The production is created, but its file never arrives. The program must end with the service
// code 4, explain the choices, and leave an entry that a later resume can delete from both the
// service and the journal.
TEST_F(CliTest, AnUploadLostAtEveryAttemptSaysWhatToDoAndResumeCanDeleteTheProduction) {
    save_key();
    // The 4 must cover all the upload attempts. With fewer cuts a later attempt would succeed and
    // the run would not fail.
    service.cut_next_upload(500, 4);
    // start() always passes environment() as it is, so the extra variable needs a copy and a
    // process built by hand.
    auto environment_with_waits = environment();
    environment_with_waits["TARNWICK_TEST_RETRY_WAIT_MS"] = "10";
    testing::CliProcess process(
        TARNWICK_CLI_PROGRAM,
        {"produce", recording("take1.wav").string(), "--output-folder", outputs.string()},
        environment_with_waits);
    // Members in braces are initialised from left to right, so wait() returns before the two
    // streams are read.
    const Finished lost{process.wait(), process.output(), process.error()};
    EXPECT_EQ(lost.code, 4) << lost.error;
    EXPECT_THAT(
        lost.error,
        HasSubstr("Could not upload take1.wav: the connection to Auphonic was lost 4 times. The production "
                  "stays in the history; start it again later. Starting again makes a new production; "
                  "tarnwick-cli resume --delete-unstarted deletes this one."));
    EXPECT_THAT(lost.error, Not(HasSubstr("Send failure")));
    const json kept = journal();
    ASSERT_EQ(kept["productions"].size(), 1u) << kept.dump();
    // "created" and not "started": this state is what --delete-unstarted goes by, in contrast to
    // the production kept in the interrupt test.
    EXPECT_EQ(kept["productions"][0]["state"], "created");
    // Copied out now, because the journal entry is gone by the time the service is asked about it.
    const std::string uuid = kept["productions"][0]["uuid"];

    const Finished resumed = run({"resume", "--delete-unstarted"});
    EXPECT_EQ(resumed.code, 0) << resumed.error;
    EXPECT_FALSE(service.has_production(uuid));
    EXPECT_TRUE(journal().value("productions", json::array()).empty()) << journal().dump();
}

// All rows must end with 2, explain themselves on standard error and print nothing on standard
// output, so a script reading the result gets no half answer.
TEST_F(CliTest, UsageErrorsEndWithTwoAndTheUsageOrThePresetsThatExist) {
    // The rows that list the existing presets have to ask the service for them; without a key they
    // would end with 3 instead.
    save_key();
    const std::string file = recording("take.wav").string();
    struct Case {
        std::vector<std::string> arguments;
        const char* said;
    };
    // A part of a name is not enough, so "Podcast" is refused although "Podcast speech" exists.
    // The multitrack row names a real preset of the wrong kind, and the list it gets leaves out
    // the singletrack ones.
    const std::vector<Case> cases = {
        {{}, "A subcommand is required"},
        {{"produce", (dir / "missing.wav").string()}, "Usage: tarnwick-cli produce"},
        {{"produce", file, "--preset", "Podcast speech", "--preset-uuid", "preset-podcast"}, "excludes"},
        {{"produce", file, "--format", "ogg"}, "Unknown output format \"ogg\". The formats are: mp3, m4a"},
        {{"produce", file, "--format", "mp3", "--bitrate", "100"}, "these bitrates in kbps: 32,"},
        {{"produce", file, "--bitrate", "128"}, "--bitrate needs --format"},
        {{"produce", file, "--preset", "Podcast"},
         "The singletrack presets are:\n  Podcast speech\n  Quiet room\n"},
        {{"multitrack", "--track", "host=" + file, "--preset", "Podcast speech"},
         "The multitrack presets are:\n  Interview mix\n"},
        {{"multitrack", "--track", file}, "A track is given as ID=FILE"},
        {{"multitrack", "--track", "a=" + file, "--track", "a=" + file}, "Two tracks are named a"},
        {{"history", "--limit", "0"}, "--limit takes a number"},
        {{"batch", file, "--title", "x"}, "Usage: tarnwick-cli batch"},
        {{"resume", "--delete-unstarted", "--keep-unstarted"}, "excludes"},
    };
    for (const Case& test : cases) {
        // The rows have no names, so their arguments identify the failing one.
        SCOPED_TRACE(::testing::PrintToString(test.arguments));
        const Finished finished = run(test.arguments);
        EXPECT_EQ(finished.code, 2) << finished.error;
        EXPECT_THAT(finished.error, HasSubstr(test.said));
        EXPECT_EQ(finished.output, "");
    }
    // Checked once after all the rows: each mistake must be found before a production is created.
    EXPECT_EQ(created(), 0u);
}

TEST_F(CliTest, PresetsHistoryReportAndDownloadGiveTheirResults) {
    save_key();
    // Put straight into the service and not made by a run, so the journal knows nothing of it and
    // the commands below must get it from the service.
    const std::string uuid = service.add_done_production("Earlier episode", "earlier-episode.mp3", 4096);

    const Finished presets = run({"presets"});
    EXPECT_EQ(presets.code, 0) << presets.error;
    // An exact comparison, which also fixes the order of the presets and shows that the multitrack
    // one is left out without --multitrack.
    EXPECT_EQ(presets.output,
              "Podcast speech: makes MP3\n"
              "Quiet room: no output files of its own; MP3 at 320 kbps is added\n");
    const json multi = json::parse(run({"presets", "--multitrack", "--json"}).output);
    ASSERT_EQ(multi.size(), 1u);
    EXPECT_EQ(multi[0]["uuid"], "preset-interview");

    const Finished history = run({"history", "--json", "--limit", "5"});
    ASSERT_EQ(history.code, 0) << history.error;
    const json rows = json::parse(history.output);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["uuid"], uuid);
    EXPECT_EQ(rows[0]["title"], "Earlier episode");
    EXPECT_EQ(rows[0]["status"], "Done");
    EXPECT_THAT(run({"history"}).output, HasSubstr("Earlier episode; Singletrack; Done"));

    const Finished report = run({"report", uuid});
    EXPECT_EQ(report.code, 0);
    EXPECT_THAT(report.output, HasSubstr("Earlier episode"));

    const Finished download = run({"download", uuid, "--output-folder", outputs.string()});
    ASSERT_EQ(download.code, 0) << download.error;
    // The output is the bare path and a newline, ready for use by another program.
    EXPECT_EQ(download.output, (outputs / "earlier-episode.mp3").string() + "\n");
    // The same 4096 bytes that were given to the service above, so the file arrived whole.
    EXPECT_EQ(fs::file_size(outputs / "earlier-episode.mp3"), 4096u);
    // The arguments are well formed, so an unknown production counts as a failed task with 1 and
    // not as a usage error with 2.
    EXPECT_EQ(run({"download", "no-such-production"}).code, 1);
}

}  // namespace
}  // namespace tarnwick
