// Names with characters outside ASCII, from each place text becomes a path:
// the settings file, a chooser's answer and a file name the service gave.
// Built for Linux and for Windows (where a path made straight from a
// std::string reads the bytes through the ANSI code page).
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/utf8_path.h"
#include "settings/data_locations.h"
#include "settings/preferences.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

const char* const NAMES[] = {
    "Ausgaben f\xC3\xBCr Caf\xC3\xA9 \xCE\xA9mega \xE7\x94\xB0\xE4\xB8\xAD",  // ü é Ω 田中
    "Caf\xC3\xA9 \xCE\xA9mega",
    "Aufnahmen f\xC3\xBCr \xE7\x94\xB0\xE4\xB8\xAD",
    "\xF0\x9F\x8E\x99 Sendung",  // a microphone, outside the Basic Multilingual Plane
};

// The UTF-8 bytes of a path's name, as plain text (GoogleTest as packaged
// cannot print a std::u8string).
std::string utf8_name(const fs::path& path) {
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

// The one name in `folder`, as the file system spells it.
std::string only_entry(const fs::path& folder) {
    std::string found;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        found = utf8_name(entry.path());
        ++count;
    }
    EXPECT_EQ(count, 1) << "entries in the folder";
    return found;
}

class Utf8PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        root = fs::temp_directory_path() / ("tarnwick-utf8-" + std::to_string(seed()));
        fs::create_directories(root / "data");
        DataLocations locations;
        locations.application_folder = root / "app";
        locations.data_folder = root / "data";
        locations.preferences_file = root / "data" / "settings.json";
        locations.default_output_folder = root / "default outputs";
        locations.home_folder = root;
        locations.documents_folder = root;
        set_data_locations_for_testing(locations);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path root;
};

TEST_F(Utf8PathsTest, TextBecomesTheNameOnDisk) {
    for (const std::string name : NAMES) {
        SCOPED_TRACE(name);
        const fs::path folder = root / "made";
        fs::create_directories(folder / path_from_utf8(name));
        EXPECT_EQ(only_entry(folder), name);
        fs::remove_all(folder);
    }
}

TEST_F(Utf8PathsTest, OutputFolderSurvivesTheSettingsFile) {
    for (const std::string name : NAMES) {
        SCOPED_TRACE(name);
        const fs::path chosen = root / path_from_utf8(name);
        save_output_folder(chosen);
        EXPECT_EQ(load_output_folder(), chosen);
        EXPECT_EQ(utf8_name(load_output_folder()), name);
    }
}

TEST_F(Utf8PathsTest, RememberedInputFolderIsFoundAgain) {
    for (const std::string name : NAMES) {
        SCOPED_TRACE(name);
        const fs::path folder = root / path_from_utf8(name);
        fs::create_directories(folder);
        // The settings file keeps the folder as UTF-8 text.
        const std::string stored = root.string() + "/" + name;
        EXPECT_TRUE(fs::equivalent(input_start_folder(stored), folder));
        EXPECT_TRUE(fs::equivalent(input_start_folder(nlohmann::ordered_json(stored)), folder));
    }
}

TEST_F(Utf8PathsTest, ServiceFileNamesAreSavedUnderTheirOwnNames) {
    for (const std::string name : NAMES) {
        SCOPED_TRACE(name);
        const fs::path folder = root / "outputs";
        fs::create_directories(folder);
        const std::string file_name = name + ".mp3";
        for (const char* expected_suffix : {".mp3", " (2).mp3"}) {
            const fs::path chosen = safe_output_path(folder, file_name);
            EXPECT_EQ(utf8_name(chosen), name + expected_suffix);
            std::ofstream(chosen) << "audio";
            EXPECT_TRUE(fs::is_regular_file(chosen));
        }
        fs::remove_all(folder);
    }
}

}  // namespace
}  // namespace tarnwick
