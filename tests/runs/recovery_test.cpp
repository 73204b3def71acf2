/*
 * Runs the check of productions left by an earlier session against a fake service and a journal on
 * disk. A test first puts productions at the service and records matching journal entries, then
 * calls check_unfinished or discard_unstarted. Afterwards it compares the returned result, the
 * journal, the files and the messages heard. An entry that stays in the journal is work for a
 * later check, so the journal's content matters as much as the result. The last test covers only
 * the wording of the question put to the user.
 */
#include "runs/recovery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "service/client_fixture.h"
#include "support/files.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using namespace std::chrono_literals;

// Pause between polls, passed to check_unfinished. It is tiny so that a test which polls
// repeatedly still ends quickly.
constexpr auto FAST_WAIT = 2ms;

class RecoveryTest : public ClientTest {
protected:
    // The member initialisers run after the base class constructor, so make_client() and dir can
    // be used here.
    std::unique_ptr<AuphonicClient> client = make_client();
    Journal journal{dir / "data" / "journal.json"};
    CancelFlag cancel;
    // Guards heard. The callback from update() keeps it locked while on_message runs, so an
    // on_message handler must not lock it again: std::mutex is not recursive.
    std::mutex mutex;
    std::vector<std::string> heard;
    // Called with each message, under the lock.
    std::function<void(const std::string&)> on_message;

    // The handler runs inside the call that reports the message, so a test can change the service
    // or set a cancel flag at an exact point of the check. An empty on_message is skipped. The
    // callback captures this and must not outlive the fixture.
    ProgressCallback update() {
        return [this](const std::string& message) {
            std::lock_guard lock(mutex);
            heard.push_back(message);
            if (on_message) on_message(message);
        };
    }

    // Journals a production as an earlier session would have left it. The folder is taken relative
    // to dir, and the entry is returned for tests that pass it on directly.
    JournalEntry remember(const std::string& uuid, const std::string& title, JournalState state,
                          const std::string& folder) {
        JournalEntry entry{uuid, title, "Singletrack", dir / folder, state, std::nullopt};
        journal.record(entry);
        return entry;
    }

    // Edits a local copy of the record; the service sees the change only once the caller hands it
    // to set_production.
    json with_status(const std::string& uuid, int status, const std::string& text) {
        json record = service.production(uuid);
        record["status"] = status;
        record["status_string"] = text;
        return record;
    }

    // A production that stays processing at the service until released
    // (hold_processing with its input file "{title}.wav").
    std::string held_production(const std::string& title) {
        // Added as done first so that it already has an output, later.mp3 of 100 bytes, to
        // download after the release; the record is then overwritten with status 4.
        const std::string uuid = service.add_done_production(title, "later.mp3", 100);
        json record = with_status(uuid, 4, "Audio Processing");
        // Must match the name given to hold_processing, which is how the hold finds this
        // production.
        record["input_file"] = title + ".wav";
        service.set_production(uuid, record);
        service.hold_processing(title + ".wav", true);
        return uuid;
    }

    std::vector<std::string> journal_titles() {
        std::vector<std::string> titles;
        for (const auto& entry : journal.entries()) titles.push_back(entry.title);
        return titles;
    }
};

// Every kind of production an earlier session can leave, checked in one go.
TEST_F(RecoveryTest, EachProductionEndsWhereItBelongs) {
    const std::string done = service.add_done_production("Done", "done.mp3", 100);
    const std::string processing = held_production("Processing");
    const std::string unstarted = service.add_done_production("Unstarted", "x.mp3", 1);
    service.set_production(unstarted, with_status(unstarted, 9, "Incomplete"));
    const std::string failed = service.add_done_production("Failed", "x.mp3", 1);
    json failed_record = with_status(failed, 2, "Error");
    failed_record["error_message"] = "The audio file is damaged.";
    service.set_production(failed, failed_record);
    // A plain file where the Unsaveable entry needs a parent folder: "a-file/outputs" cannot be
    // created, so saving fails although the production is done.
    write_file("a-file", "in the way");

    remember(done, "Done", JournalState::started, "out-done");
    remember(processing, "Processing", JournalState::started, "out-processing");
    remember(unstarted, "Unstarted", JournalState::created, "out-unstarted");
    remember(failed, "Failed", JournalState::uploaded, "out-failed");
    // This uuid was never added to the service, so looking it up has to fail.
    remember("gone-uuid", "Gone", JournalState::started, "out-gone");
    const std::string unsaveable = service.add_done_production("Unsaveable", "u.mp3", 100);
    remember(unsaveable, "Unsaveable", JournalState::started, "a-file/outputs");
    // The processing one is done at the service once the check has seen it processing.
    on_message = [&](const std::string& message) {
        // Releasing only after this message proves that the check saw the production processing
        // before it saw it done.
        if (message == "Processing is processing at Auphonic.")
            service.hold_processing("Processing.wav", false);
    };

    const RecoveryResult result = check_unfinished(*client, journal, cancel, update(), FAST_WAIT, 1s);

    // ElementsAre and the indexed failures below also fix the order: results come in the order the
    // entries were journaled.
    EXPECT_THAT(result.finished,
                ElementsAre("Done finished; 1 output saved.", "Processing finished; 1 output saved."));
    EXPECT_EQ(result.outputs_saved, 2u);
    EXPECT_EQ(testing::read_file(dir / "out-done" / "done.mp3"),
              testing::FakeAuphonic::pattern_content("done.mp3", 100));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "out-processing" / "later.mp3"));
    // ASSERT rather than EXPECT, because the next line would index an empty vector if the count
    // were wrong.
    ASSERT_EQ(result.unstarted.size(), 1u);
    EXPECT_EQ(result.unstarted[0].uuid, unstarted);
    ASSERT_EQ(result.failures.size(), 3u);
    EXPECT_EQ(result.failures[0], "Failed: The audio file is damaged.");
    EXPECT_THAT(result.failures[1], HasSubstr("Gone: "));
    EXPECT_THAT(result.failures[2], HasSubstr("Unsaveable: Could not create"));
    EXPECT_FALSE(result.cancelled);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "Processing is processing at Auphonic."), 1)
            << "polled until done, said once";
    }
    // The unstarted one waits for the user's decision; the one not saved waits for a later check.
    EXPECT_THAT(journal_titles(), UnorderedElementsAre("Unstarted", "Unsaveable"));
    // The six journaled entries are all accounted for: 2 downloaded, 3 failed and 1 never started.
    EXPECT_EQ(
        recovery_summary(result),
        "Check of unfinished productions finished. 2 productions downloaded, 2 outputs saved, 3 failed, "
        "1 never started.");

    EXPECT_TRUE(discard_unstarted(*client, journal, result.unstarted, /*delete_at_service=*/true).empty());
    EXPECT_FALSE(service.has_production(unstarted));
    EXPECT_THAT(journal_titles(), ElementsAre("Unsaveable"));
}

TEST_F(RecoveryTest, KeptUnstartedProductionsStayAtTheService) {
    const std::string unstarted = service.add_done_production("Unstarted", "x.mp3", 1);
    service.set_production(unstarted, with_status(unstarted, 9, "Incomplete"));
    const JournalEntry entry = remember(unstarted, "Unstarted", JournalState::created, "out");
    // Without deletion at the service only the journal entry goes, so the production is not
    // offered again but the user still has it there.
    EXPECT_TRUE(discard_unstarted(*client, journal, {entry}, /*delete_at_service=*/false).empty());
    EXPECT_TRUE(service.has_production(unstarted));
    EXPECT_TRUE(journal.entries().empty());
}

TEST_F(RecoveryTest, CancelAndLongOutagesLeaveTheRestForLater) {
    const std::string processing = held_production("Processing");
    remember(processing, "Processing", JournalState::started, "out");

    // Cancels in the middle of the check, once the production has been seen processing; its entry
    // must survive for the next check.
    on_message = [&](const std::string& message) {
        if (message == "Processing is processing at Auphonic.") cancel.set();
    };
    RecoveryResult result = check_unfinished(*client, journal, cancel, update(), FAST_WAIT, 1s);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.left_for_later, 1u);
    EXPECT_THAT(recovery_summary(result), HasSubstr("cancelled"));
    EXPECT_EQ(journal.entries().size(), 1u);

    // The first flag stays set, so reusing it would cancel the second check as well.
    CancelFlag fresh;
    on_message = nullptr;
    // The outage far outlasts the 50ms limit passed below, so the check has to give up on its own
    // instead of waiting for the service to return.
    service.set_outage(10s);
    result = check_unfinished(*client, journal, fresh, update(), FAST_WAIT, 50ms);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.left_for_later, 1u);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_THAT(result.failures[0], HasSubstr("Auphonic could not be reached"));
    EXPECT_EQ(journal.entries().size(), 1u);
    // heard was not cleared between the two checks, so this counts over both: the outage is
    // announced once, not at every retry.
    std::lock_guard lock(mutex);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), std::string(UNREACHABLE_MESSAGE)), 1);
}

// A download that an earlier session broke off left some outputs whole: only
// the others are fetched, and nothing on disk is replaced or copied again.
TEST_F(RecoveryTest, OutputsSavedWholeBeforeTheBreakAreNotFetchedAgain) {
    const std::string uuid = service.add_production_with_files("Show", {"a.mp3", "b.mp3", "c.mp3"});
    remember(uuid, "Show", JournalState::started, "out");
    const std::string whole = testing::FakeAuphonic::pattern_content("a.mp3", 100);
    std::filesystem::create_directories(dir / "out");
    // Same name and same content as the 100-byte output, so it counts as already saved. The b.mp3
    // below has the name but only 28 bytes, so it is taken for another file and must be kept.
    write_file("out/a.mp3", whole);
    write_file("out/b.mp3", "a shorter file of the user's");
    // Drops the requests made so far, so that the list read below holds only those of the check.
    service.clear_requests();

    const RecoveryResult result = check_unfinished(*client, journal, cancel, update(), FAST_WAIT, 1s);

    EXPECT_THAT(result.finished, ElementsAre("Show finished; 3 outputs saved."));
    // Counts the outputs now in place, not the downloads: a.mp3 is included although only two
    // files were fetched.
    EXPECT_EQ(result.outputs_saved, 3u);
    std::vector<std::string> fetched;
    // Keeps what follows the last slash, so a download path ending in "/b.mp3" yields "b.mp3".
    for (const auto& request : service.requests())
        if (request.path.starts_with("/download/"))
            fetched.push_back(request.path.substr(request.path.rfind('/') + 1));
    EXPECT_THAT(fetched, UnorderedElementsAre("b.mp3", "c.mp3"));
    EXPECT_EQ(testing::read_file(dir / "out" / "a.mp3"), whole);
    EXPECT_EQ(testing::read_file(dir / "out" / "b.mp3"), "a shorter file of the user's");
    EXPECT_EQ(testing::read_file(dir / "out" / "b (2).mp3"),
              testing::FakeAuphonic::pattern_content("b.mp3", 100));
    EXPECT_EQ(testing::read_file(dir / "out" / "c.mp3"),
              testing::FakeAuphonic::pattern_content("c.mp3", 100));
    // Exactly a.mp3, b.mp3, "b (2).mp3" and c.mp3: no second copy of a.mp3 and no partial file
    // left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "out"), {}), 4);
    EXPECT_TRUE(journal.entries().empty());
}

// One production changes more than the noun: "were" becomes "was", "them" becomes "it" and "what
// is done" becomes "it if it is done", so both forms are compared in full.
TEST(RecoveryTexts, TheQuestionCountsTheProductions) {
    EXPECT_EQ(unfinished_question(3),
              "3 productions from an earlier session were not finished. Check them at Auphonic and download "
              "what is done?");
    EXPECT_EQ(
        unfinished_question(1),
        "1 production from an earlier session was not finished. Check it at Auphonic and download it if "
        "it is done?");
}

}  // namespace
}  // namespace tarnwick
