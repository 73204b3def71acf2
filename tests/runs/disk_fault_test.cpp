// Disk faults while a production's outputs are saved, on a small tmpfs of the
// test's own: a full disk, a folder made read-only or removed. Each gives a sentence
// naming the file and the folder, leaves no partial file, keeps the
// production in the journal for a later download and touches nothing else.
// Needs the right to mount (root, as in CI); skipped with the reason otherwise.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "runs/journaled_run.h"
#include "service/client_fixture.h"
#include "settings/data_folder_check.h"
#include "support/files.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// A mount namespace of this process's own, made before any thread starts (the
// local test service runs threads), so the mounts vanish with the process.
// Empty when it is ready, else why not.
const std::string NAMESPACE_PROBLEM = [] {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("mounts cannot be made private: ") + std::strerror(errno);
    return std::string();
}();

class DiskFaultTest : public ClientTest {
protected:
    void SetUp() override {
        if (!NAMESPACE_PROBLEM.empty())
            GTEST_SKIP() << "Disk faults need the right to mount: " << NAMESPACE_PROBLEM;
        fs::create_directories(small);
        if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "Disk faults need a tmpfs: " << std::strerror(errno);
        mounted = true;
        fs::create_directories(outputs);
        std::ofstream(outputs / "kept.txt") << "an earlier file";
        service.set_presets(json::array({{{"preset_name", "Talk"},
                                          {"uuid", "preset-talk"},
                                          {"output_files", json::array({{{"format", "mp3"}}})}}}));
    }
    void TearDown() override {
        if (mounted) ::umount2(small.c_str(), MNT_DETACH);
    }

    // `on_message` hears every progress message on the worker's thread.
    ProductionRecord run(const ProgressCallback& on_message = [](const std::string&) {}) {
        CreateProduction create = [this] {
            return client->create_single("Morning Show", "preset-talk", json::object(), std::nullopt);
        };
        UploadRecordings upload = [this](const std::string& uuid, const ProgressCallback& progress) {
            client->upload_single(uuid, recording, progress);
        };
        const JournalEntry entry{"",      "Morning Show",        "Singletrack",
                                 outputs, JournalState::created, std::nullopt};
        const CancelFlag cancel;
        const std::any result =
            journaled_worker(journal, entry, client, create, upload, true, 2ms, 2s)(cancel, on_message);
        const auto* record = std::any_cast<ProductionRecord>(&result);
        return record != nullptr ? *record : ProductionRecord();
    }

    // Every file under the tmpfs, part files included.
    std::vector<std::string> files_on_the_disk() const {
        std::vector<std::string> names;
        for (const auto& file : fs::recursive_directory_iterator(small))
            if (file.is_regular_file()) names.push_back(fs::relative(file.path(), small).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> files_in_outputs() const {
        std::vector<std::string> names;
        for (const auto& file : fs::directory_iterator(outputs))
            names.push_back(file.path().filename().string());
        return names;
    }

    fs::path small = dir / "small";
    fs::path outputs = small / "Ausgaben";
    bool mounted = false;
    std::shared_ptr<AuphonicClient> client = make_client();
    std::shared_ptr<Journal> journal = std::make_shared<Journal>(dir / "data" / "journal.json");
    fs::path recording = write_file("rec.wav", std::string(4000, 'a'));
};

TEST_F(DiskFaultTest, AFullDiskOrAReadOnlyFolderLeavesNoPartFileAndKeepsTheProduction) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* reason;
    };
    const Case cases[] = {
        {"the disk fills up mid-download", [this] { service.set_output_size(256 * 1024); },
         "No space left on device"},
        {"the folder is read-only",
         [this] {
             service.set_output_size(1000);
             ASSERT_EQ(::mount(nullptr, small.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
                 << std::strerror(errno);
         },
         "Read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const ProductionRecord record = run();
        ASSERT_TRUE(record.contains("_download_failures"));
        ASSERT_EQ(record["_download_failures"].size(), 1u);
        const std::string failure = record["_download_failures"][0].get<std::string>();
        EXPECT_EQ(failure,
                  "Morning_Show.mp3 could not be saved in " + outputs.string() + ": " + c.reason + ".");
        // Nothing half written, and the earlier file untouched.
        EXPECT_EQ(files_in_outputs(), std::vector<std::string>{"kept.txt"});
        EXPECT_EQ(testing::read_file(outputs / "kept.txt"), "an earlier file");
        // Kept for the check of unfinished productions.
        ASSERT_EQ(journal->entries().size(), 1u);
        EXPECT_EQ(journal->entries()[0].title, "Morning Show");
        journal->forget(journal->entries()[0].uuid);
    }
}

// Removed while the production processes, the folder is made again and
// nothing is lost. Removed between two downloads (the first output with it),
// the second output's sentence names it, and the production stays for a
// check that downloads both again.
TEST_F(DiskFaultTest, AnOutputsFolderRemovedMidRun) {
    service.set_presets(
        json::array({{{"preset_name", "Talk"},
                      {"uuid", "preset-talk"},
                      {"output_files", json::array({{{"format", "mp3"}}, {{"format", "flac"}}})}}}));
    struct Case {
        const char* what;
        const char* when;  // the message the folder goes with
        std::vector<std::string> failures;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"while it processes",
         "Auphonic status:",
         {},
         {"Ausgaben/Morning_Show.flac", "Ausgaben/Morning_Show.mp3"}},
        {"between two downloads",
         "Downloading completed output Morning_Show.flac.",
         {"Morning_Show.flac could not be saved in " + outputs.string() + ": No such file or directory."},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(outputs);
        bool removed = false;
        const ProductionRecord record = run([&](const std::string& message) {
            if (!removed && message.starts_with(c.when)) removed = fs::remove_all(outputs) > 0;
        });
        EXPECT_TRUE(removed);
        ASSERT_TRUE(record.contains("_download_failures"));
        EXPECT_EQ(record["_download_failures"].get<std::vector<std::string>>(), c.failures);
        EXPECT_EQ(files_on_the_disk(), c.left);
        EXPECT_EQ(journal->entries().size(), c.failures.size());
        for (const JournalEntry& entry : journal->entries()) journal->forget(entry.uuid);
        fs::remove_all(outputs);
    }
}

// A data folder on a read-only disk, whether it exists or would be made.
TEST_F(DiskFaultTest, ADataFolderOnAReadOnlyDiskIsFound) {
    fs::create_directories(small / "data");
    ASSERT_EQ(::mount(nullptr, small.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    for (const fs::path& folder : {small / "data", small / "missing" / "Tarnwick"}) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(data_folder_problem(folder), "Read-only file system");
    }
}

}  // namespace
}  // namespace tarnwick
