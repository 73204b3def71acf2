// The copies a killed save leaves beside a file, found and cleared without
// touching anything else of the folder. Runs on both systems, each with its
// own writer's names.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/file_replace.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

// A copy's name as this system's writer makes it, and names that only look
// like one.
#ifdef _WIN32
const char* const COPY_ENDS[] = {".4242-1.tmp", ".7-12.tmp"};
const char* const NEAR_MISSES[] = {".4242-1.txt", ".4242.tmp", ".42x-1.tmp", ".-1.tmp", ".tmp"};
#else
const char* const COPY_ENDS[] = {".Ab3dE9", ".xY7kQ2"};
const char* const NEAR_MISSES[] = {".Ab3dE", ".Ab3dE9x", ".Ab3-E9", ".bak", ""};
#endif

class AbandonedCopiesTest : public ::testing::Test {
protected:
    AbandonedCopiesTest() {
        std::random_device random;
        folder = fs::temp_directory_path() / ("tarnwick-copies-" + std::to_string(random()));
        fs::create_directories(folder);
    }
    ~AbandonedCopiesTest() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path make(const std::string& name, std::chrono::minutes age) {
        const fs::path path = folder / name;
        std::ofstream(path) << name;
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
        return path;
    }

    fs::path folder;
};

TEST_F(AbandonedCopiesTest, OnlyThisSystemsCopiesOfTheFileCount) {
    const fs::path file = folder / "settings.json";
    for (const char* end : COPY_ENDS) {
        EXPECT_TRUE(is_replacement_copy(file, folder / ("settings.json" + std::string(end)))) << end;
        EXPECT_FALSE(is_replacement_copy(file, folder / ("journal.json" + std::string(end)))) << end;
        EXPECT_FALSE(is_replacement_copy(file, folder / "elsewhere" / ("settings.json" + std::string(end))))
            << end;
    }
    for (const char* end : NEAR_MISSES)
        EXPECT_FALSE(is_replacement_copy(file, folder / ("settings.json" + std::string(end)))) << end;
}

TEST_F(AbandonedCopiesTest, OldCopiesGoAndEverythingElseStays) {
    using std::chrono::minutes;
    const fs::path file = make("settings.json", minutes(90));
    const fs::path old_copy = make("settings.json" + std::string(COPY_ENDS[0]), minutes(60));
    const std::vector<fs::path> kept = {
        file,
        make("settings.json" + std::string(COPY_ENDS[1]), minutes(0)),  // a writer may still be at work
        make("settings.json" + std::string(NEAR_MISSES[0]), minutes(60)),
        make("journal.json" + std::string(COPY_ENDS[0]), minutes(60)),
    };

    EXPECT_EQ(remove_abandoned_copies(file), 1u);
    EXPECT_FALSE(fs::exists(old_copy));
    for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(path)) << path.filename().string();
    EXPECT_EQ(remove_abandoned_copies(folder / "missing" / "settings.json"), 0u);
}

}  // namespace
}  // namespace tarnwick
