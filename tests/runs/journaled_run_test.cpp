/*
 * Runs productions through journaled_worker against the local test service and compares what the
 * journal holds during the upload, after the run and after a restart. The fixture builds the
 * create and upload steps, and the worker calls them in that order, entering the production in the
 * journal between the two. A run that ends cleanly removes its entry, while one with something
 * left to fetch or decide keeps it. The last test follows such an entry through a reopened
 * journal, check_unfinished and discard_unstarted.
 */
#include "runs/journaled_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "runs/recovery.h"
#include "service/client_fixture.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Handed to the worker and to the check as their wait between polls, so that following a
// production costs milliseconds.
constexpr auto FAST_WAIT = 2ms;

// One Singletrack production run with the journal, against the local test service.
class JournaledRunTest : public ClientTest {
protected:
    // Shared with the worker, which gets the pointer, and with the create and upload steps, which
    // reach it through the fixture.
    std::shared_ptr<AuphonicClient> client = make_client();
    std::shared_ptr<Journal> journal = std::make_shared<Journal>(dir / "data" / "journal.json");
    std::filesystem::path recording = write_file("rec.wav", std::string(4000, 'a'));
    std::filesystem::path outputs = dir / "outputs";
    // Held by pointer so that a test can put a new flag in place: one that has been set would end
    // the next run too.
    std::unique_ptr<CancelFlag> cancel = std::make_unique<CancelFlag>();
    // Hears every progress message of the run.
    std::function<void(const std::string&)> on_message = [](const std::string&) {};
    // The journal as the upload began: the entry is there from creation on.
    std::vector<JournalEntry> during_upload;

    // The tolerance is how long the service may stay unreachable before the run gives up. The
    // default of 2 seconds leaves room for a slow machine; a test of an outage passes less.
    std::any run(std::chrono::milliseconds outage_tolerance = 2s) {
        service.set_presets(json::array({{{"preset_name", "Talk"},
                                          {"uuid", "preset-talk"},
                                          {"output_files", json::array({{{"format", "mp3"}}})}}}));
        CreateProduction create = [this] {
            return client->create_single("Morning Show", "preset-talk", json::object(), std::nullopt);
        };
        // The snapshot is taken before the first byte is sent. If the entry were written only
        // after the upload, a program ending in between would leave a production nobody knows of.
        UploadRecordings upload = [this](const std::string& uuid, const ProgressCallback& progress) {
            during_upload = journal->entries();
            client->upload_single(uuid, recording, progress);
        };
        // The uuid is empty because no production exists yet; the worker fills it in from the
        // record that create returns.
        const JournalEntry entry{"",      "Morning Show",        "Singletrack",
                                 outputs, JournalState::created, std::nullopt};
        ProductionWorker worker =
            journaled_worker(journal, entry, client, create, upload, true, FAST_WAIT, outage_tolerance);
        // Goes through the member at each message rather than copying it, so the function a case
        // has put there is the one called.
        return worker(*cancel, [this](const std::string& message) { on_message(message); });
    }

    // The newest production at the service, or an empty string when there is none.
    std::string created_uuid() const {
        const auto uuids = service.production_uuids();
        return uuids.empty() ? "" : uuids.back();
    }
};

TEST_F(JournaledRunTest, AFinishedRunLeavesNothingBehind) {
    const std::any result = run();
    // The pointer form of any_cast gives null for another type instead of throwing, so a wrong
    // result fails here as an expectation.
    ASSERT_NE(std::any_cast<ProductionRecord>(&result), nullptr);
    ASSERT_EQ(during_upload.size(), 1u);
    EXPECT_EQ(during_upload[0], (JournalEntry{created_uuid(), "Morning Show", "Singletrack", outputs,
                                              JournalState::created, std::nullopt}));
    // Checked in memory and then in a newly read journal, because an entry removed only in memory
    // would come back at the next start.
    EXPECT_TRUE(journal->entries().empty());
    EXPECT_TRUE(Journal(dir / "data" / "journal.json").entries().empty());
}

// How a run ends decides whether its production stays for the next start.
TEST_F(JournaledRunTest, OnlyWhatMayStillBeFetchedStays) {
    // The two flags are independent: a run can throw and leave nothing, or return normally and
    // still keep its entry, as with an output that could not be saved.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool throws;
        bool kept;
    };
    // The outage and the cancel wait for the processing message, so the upload is already through
    // when they strike. Holding the processing keeps the production from finishing first.
    const Case cases[] = {
        {"processing failed at the service",
         [this] { service.fail_processing("damaged.wav", "The audio file is damaged."); }, true, false},
        {"the service unreachable for longer than the tolerance",
         [this] {
             service.hold_processing("rec.wav", true);
             on_message = [this](const std::string& message) {
                 if (message == "Auphonic status: Audio Processing.") service.set_outage(10s);
             };
         },
         true, true},
        {"an output that could not be saved", [this] { write_file("outputs", "a file in the way"); }, false,
         true},
        {"cancelled by the user once processing began",
         [this] {
             service.hold_processing("rec.wav", true);
             on_message = [this](const std::string& message) {
                 if (message == "Auphonic status: Audio Processing.") cancel->set();
             };
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The service's processing rules follow the input file's name.
        recording = write_file(c.throws && !c.kept ? "damaged.wav" : "rec.wav", std::string(4000, 'a'));
        // Flag and message function are reset before arrange, since arrange installs its own; the
        // other way round the case would be undone.
        cancel = std::make_unique<CancelFlag>();
        on_message = [](const std::string&) {};
        c.arrange();
        bool threw = false;
        try {
            // An outage of 10 seconds against a tolerance of 100 milliseconds: the run gives up
            // long before the service is back.
            run(100ms);
        } catch (const AuphonicError&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws);
        EXPECT_EQ(journal->entries().size(), c.kept ? 1u : 0u);
        // Leftovers of this case go, or the next one would count them as its own.
        for (const auto& entry : journal->entries()) journal->forget(entry.uuid);
        service.set_outage(0ms);
        service.hold_processing("rec.wav", false);
        // Removes the folder of saved outputs as well as the plain file that one case puts in its
        // place.
        std::filesystem::remove_all(outputs);
    }
}

// The network cut every upload beyond the retries: the production exists at
// the service without its recordings. The run says what the user can do, the
// journal keeps it as created, and the next start's check asks about it as
// never started: Yes deletes it at the service, No keeps it there; either
// way it leaves the journal and is not asked about again.
TEST_F(JournaledRunTest, AnUploadFailedForGoodIsAskedAboutOnceAtTheNextStart) {
    struct Case {
        const char* what;
        const char* section;
        // How the service shows the production afterwards: "" as the cut left it.
        const char* status_string;
        bool delete_it;
    };
    const Case cases[] = {
        {"a Singletrack recording, deleted", "Singletrack", "", true},
        {"Multitrack tracks, kept in the history", "Multitrack", "", false},
        {"a Singletrack recording the service shows waiting for its upload", "Singletrack", "File Upload",
         true},
    };
    // Two tracks, so that the failure sentence counts them, as in 2 tracks, where a single
    // recording is called by its file name.
    const std::vector<Track> tracks = {
        {write_file("host.wav", std::string(4000, 'h')), "host", "", "", std::nullopt, json::object()},
        {write_file("guest.wav", std::string(4000, 'g')), "guest", "", "", std::nullopt, json::object()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool multitrack = std::string(c.section) == "Multitrack";
        // A journal of its own for each case, so no entry carries over.
        const auto journal_path = dir / c.what / "journal.json";
        journal = std::make_shared<Journal>(journal_path);
        std::string uuid;
        CreateProduction create = [&] {
            ProductionRecord record =
                multitrack ? client->create_multi("Panel", "", tracks, json::object(), std::nullopt)
                           : client->create_single("Panel", "", json::object(), std::nullopt);
            uuid = record["uuid"].get<std::string>();
            // Scripted here because the route contains the uuid, which is known only after
            // creation, and the upload has not begun yet. The cut repeats for each attempt.
            service.script("POST", "production/" + uuid + "/upload.json",
                           testing::Fault::close_after(1000).repeated(-1));
            return record;
        };
        UploadRecordings upload = [&](const std::string& id, const ProgressCallback& progress) {
            if (multitrack) {
                client->upload_multi(id, tracks, progress);
            } else {
                client->upload_single(id, recording, progress);
            }
        };
        const JournalEntry entry{"", "Panel", c.section, outputs, JournalState::created, std::nullopt};
        ProductionWorker worker =
            journaled_worker(journal, entry, client, create, upload, true, FAST_WAIT, 2s);

        std::string failure;
        try {
            worker(*cancel, [](const std::string&) {});
        } catch (const ServiceUnavailable& error) {
            failure = error.what();
        }
        // Four losses are the first attempt and three retries. The closing words about a new
        // production and the offer to delete come with the journal; a run without one ends at
        // start it again later.
        EXPECT_EQ(failure, std::string("Could not upload ") + (multitrack ? "2 tracks" : "rec.wav") +
                               ": the connection to Auphonic was lost 4 times. The production stays in the "
                               "history; start it again later. Starting again makes a new production; when "
                               "Tarnwick next starts, it offers to delete this one.");
        // Still created, not started: this state is what makes the check treat the production as
        // never started.
        const JournalEntry kept{uuid, "Panel", c.section, outputs, JournalState::created, std::nullopt};
        EXPECT_EQ(journal->entries(), std::vector<JournalEntry>{kept});

        // The next start reads the journal from its file.
        Journal restarted(journal_path);
        ASSERT_EQ(restarted.entries_to_check(), std::vector<JournalEntry>{kept})
            << "the start offers the check";
        // An empty text leaves the service's record as the cut upload left it; otherwise the
        // record is changed to show the waiting status.
        if (*c.status_string) {
            json record = service.production(uuid);
            record["status"] = 0;
            record["status_string"] = c.status_string;
            service.set_production(uuid, record);
        }
        // The service notes a request it cut off once its handler has ended,
        // which may come after the client gave up on it.
        const auto uploads_noted = [&] {
            const auto requests = service.requests();
            return std::count_if(requests.begin(), requests.end(),
                                 [](const auto& r) { return r.path.ends_with("/upload.json"); });
        };
        // Waits up to 3 seconds, 300 times 10 milliseconds, and stops as soon as the fourth
        // request is noted.
        for (int i = 0; i < 300 && uploads_noted() < 4; ++i) std::this_thread::sleep_for(10ms);
        EXPECT_EQ(uploads_noted(), 4) << "sent 4 times, to the same production";
        // From here on the list holds only what the check sends, which the GET test below depends
        // on.
        service.clear_requests();
        // Taken for a production processing, it would be polled for ever.
        CancelFlag polled_for_ever;
        // The message hook turns an endless poll into an ordinary failure: the flag ends the
        // check, and the expectations below then do not hold.
        const RecoveryResult result = check_unfinished(
            *client, restarted, polled_for_ever,
            [&](const std::string& message) {
                if (message == "Panel is processing at Auphonic.") polled_for_ever.set();
            },
            FAST_WAIT, 1s);
        EXPECT_EQ(result.unstarted, std::vector<JournalEntry>{kept});
        EXPECT_TRUE(result.failures.empty());
        EXPECT_EQ(recovery_summary(result),
                  "Check of unfinished productions finished. 0 productions downloaded, 0 outputs saved, 0 "
                  "failed, 1 never started.");
        for (const auto& request : service.requests())
            EXPECT_EQ(request.method, "GET") << "the check starts nothing: " << request.path;

        // An empty return means nothing went wrong. Both answers clear the journal; only delete_it
        // decides whether the production also leaves the service.
        EXPECT_TRUE(discard_unstarted(*client, restarted, result.unstarted, c.delete_it).empty());
        EXPECT_EQ(service.has_production(uuid), !c.delete_it);
        EXPECT_TRUE(Journal(journal_path).entries_to_check().empty()) << "not asked about again";
        EXPECT_EQ(service.production_uuids().size(), c.delete_it ? 0u : 1u) << "no second production";
        // A production kept by the answer No is deleted now, because the next case expects an
        // absolute count of 0 or 1 at the service.
        for (const auto& left : service.production_uuids()) client->delete_production(left);
    }
}

}  // namespace
}  // namespace tarnwick
