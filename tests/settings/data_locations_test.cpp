/*
 * Checks where the program keeps its data, from the application folder, the environment and the
 * user's folder settings. compute_data_locations decides between an installed and a portable
 * layout and returns the result as a value. The preference functions work on the process-wide
 * locations, so the last test has to set those before each load or save.
 */
#include "settings/data_locations.h"

#include <gtest/gtest.h>

#include "settings/data_test_support.h"
#include "settings/preferences.h"

namespace fs = std::filesystem;
using tarnwick::testing::ScopedEnv;
using tarnwick::testing::TempDir;
using tarnwick::testing::write_file;

namespace tarnwick {
namespace {

class DataLocationsTest : public ::testing::Test {
protected:
    // Comes first because the members below build their paths from it. The environment must point
    // into it before a test computes locations, or the real home folder of whoever runs the tests
    // would be used.
    TempDir temp;
    ScopedEnv home{"HOME", (temp / "home").c_str()};
    ScopedEnv data_home{"XDG_DATA_HOME", (temp / "xdg-data").c_str()};
    ScopedEnv config_home{"XDG_CONFIG_HOME", (temp / "config").c_str()};
    // A null value takes the variable away, so a setting on the machine running the tests cannot
    // decide the result.
    ScopedEnv documents{"XDG_DOCUMENTS_DIR", nullptr};
    ScopedEnv downloads{"XDG_DOWNLOAD_DIR", nullptr};
    fs::path app = temp / "app";
};

TEST_F(DataLocationsTest, InstalledCopyUsesTheUsersFolders) {
    DataLocations locations = compute_data_locations(app);
    EXPECT_EQ(locations.application_folder, app);
    EXPECT_FALSE(locations.portable);
    EXPECT_EQ(locations.data_folder, temp / "xdg-data" / "Tarnwick");
    EXPECT_EQ(locations.preferences_file, temp / "xdg-data" / "Tarnwick" / "settings.json");
    EXPECT_EQ(locations.default_output_folder, temp / "home" / "Downloads" / "Tarnwick Outputs");
    EXPECT_EQ(locations.home_folder, temp / "home");
    EXPECT_EQ(locations.documents_folder, temp / "home" / "Documents");
    EXPECT_FALSE(fs::exists(temp / "xdg-data")) << "no folder is created at start";

    // Replaces the fixture's value for the rest of this test, which brings out the fallback to
    // .local/share below the home folder.
    ScopedEnv no_data_home("XDG_DATA_HOME", nullptr);
    // Folder names can be localised in this file, and the path starts with $HOME, which has to be
    // replaced: the result is home/Descargas and not a folder literally named $HOME.
    write_file(temp / "config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n");
    locations = compute_data_locations(app);
    EXPECT_EQ(locations.data_folder, temp / "home" / ".local" / "share" / "Tarnwick");
    EXPECT_EQ(locations.default_output_folder, temp / "home" / "Descargas" / "Tarnwick Outputs");
}

TEST_F(DataLocationsTest, PortableFlagKeepsEverythingBesideTheExecutable) {
    write_file(app / "portable.flag", "");
    DataLocations locations = compute_data_locations(app);
    EXPECT_TRUE(locations.portable);
    EXPECT_EQ(locations.data_folder, app / "Data");
    EXPECT_EQ(locations.preferences_file, app / "Data" / "settings.json");
    EXPECT_EQ(locations.default_output_folder, app / "Recordings");
}

TEST_F(DataLocationsTest, OnlyARegularFileCountsAsPortableFlag) {
    // A folder with the right name must not switch the layout.
    fs::create_directories(app / "portable.flag");
    EXPECT_FALSE(compute_data_locations(app).portable);
}

TEST_F(DataLocationsTest, PortableAndInstalledCopiesDoNotSharePreferences) {
    write_file(app / "portable.flag", "");
    DataLocations portable = compute_data_locations(app);
    // The flag is looked at when locations are computed, so removing it now changes the second
    // result and leaves the first as it was.
    fs::remove(app / "portable.flag");
    DataLocations installed = compute_data_locations(app);

    set_data_locations_for_testing(portable);
    save_preference("output_folder", "/portable/outputs");
    set_data_locations_for_testing(installed);
    // The value was saved under the portable locations, so the installed copy finds nothing and
    // falls back to its default folder.
    EXPECT_TRUE(load_preferences().empty());
    EXPECT_EQ(load_output_folder(), temp / "home" / "Downloads" / "Tarnwick Outputs");
    // Switching back shows that the portable value is still there and was hidden, not lost.
    set_data_locations_for_testing(portable);
    EXPECT_EQ(load_output_folder(), "/portable/outputs");
    EXPECT_TRUE(fs::exists(app / "Data" / "settings.json"));
}

}  // namespace
}  // namespace tarnwick
