#include "runs/journaled_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "service/client_fixture.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr auto FAST_WAIT = 2ms;

// One Singletrack production run with the journal, against the local test service.
class JournaledRunTest : public ClientTest {
protected:
    std::shared_ptr<AuphonicClient> client = make_client();
    std::shared_ptr<Journal> journal = std::make_shared<Journal>(dir / "data" / "journal.json");
    std::filesystem::path recording = write_file("rec.wav", std::string(4000, 'a'));
    std::filesystem::path outputs = dir / "outputs";
    std::unique_ptr<CancelFlag> cancel = std::make_unique<CancelFlag>();
    // Hears every progress message of the run.
    std::function<void(const std::string&)> on_message = [](const std::string&) {};
    // The journal as the upload began: the entry is there from creation on.
    std::vector<JournalEntry> during_upload;

    std::any run(std::chrono::milliseconds outage_tolerance = 2s) {
        service.set_presets(json::array({{{"preset_name", "Talk"},
                                          {"uuid", "preset-talk"},
                                          {"output_files", json::array({{{"format", "mp3"}}})}}}));
        CreateProduction create = [this] {
            return client->create_single("Morning Show", "preset-talk", json::object(), std::nullopt);
        };
        UploadRecordings upload = [this](const std::string& uuid, const ProgressCallback& progress) {
            during_upload = journal->entries();
            client->upload_single(uuid, recording, progress);
        };
        const JournalEntry entry{"",      "Morning Show",        "Singletrack",
                                 outputs, JournalState::created, std::nullopt};
        ProductionWorker worker =
            journaled_worker(journal, entry, client, create, upload, true, FAST_WAIT, outage_tolerance);
        return worker(*cancel, [this](const std::string& message) { on_message(message); });
    }

    std::string created_uuid() const {
        const auto uuids = service.production_uuids();
        return uuids.empty() ? "" : uuids.back();
    }
};

TEST_F(JournaledRunTest, AFinishedRunLeavesNothingBehind) {
    const std::any result = run();
    ASSERT_NE(std::any_cast<ProductionRecord>(&result), nullptr);
    ASSERT_EQ(during_upload.size(), 1u);
    EXPECT_EQ(during_upload[0], (JournalEntry{created_uuid(), "Morning Show", "Singletrack", outputs,
                                              JournalState::created, std::nullopt}));
    EXPECT_TRUE(journal->entries().empty());
    EXPECT_TRUE(Journal(dir / "data" / "journal.json").entries().empty());
}

// How a run ends decides whether its production stays for the next start.
TEST_F(JournaledRunTest, OnlyWhatMayStillBeFetchedStays) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool throws;
        bool kept;
    };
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
        cancel = std::make_unique<CancelFlag>();
        on_message = [](const std::string&) {};
        c.arrange();
        bool threw = false;
        try {
            run(100ms);
        } catch (const AuphonicError&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws);
        EXPECT_EQ(journal->entries().size(), c.kept ? 1u : 0u);
        for (const auto& entry : journal->entries()) journal->forget(entry.uuid);
        service.set_outage(0ms);
        service.hold_processing("rec.wav", false);
        std::filesystem::remove_all(outputs);
    }
}

}  // namespace
}  // namespace tarnwick
