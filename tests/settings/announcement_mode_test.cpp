/*
 * Checks how the choice of announcement mode is named, stored and read back. Each mode has a label
 * for the user and a separate value for the preferences file, and the tests convert between them
 * in both directions. The file tests work on temporary data locations and show that saving the
 * mode leaves the other preferences in place, and that unusable content falls back to automatic.
 */
#include "settings/announcement_mode.h"

#include <gtest/gtest.h>

#include "settings/data_test_support.h"
#include "settings/preferences.h"

using tarnwick::testing::read_file;
using tarnwick::testing::TempDataLocations;
using tarnwick::testing::write_file;

namespace tarnwick {
namespace {

TEST(AnnouncementMode, LabelsAndStoredValuesInTheOptionsOrder) {
    std::vector<std::string> labels;
    for (AnnouncementMode mode : announcement_modes()) {
        labels.push_back(announcement_mode_label(mode));
        EXPECT_EQ(announcement_mode_from_value(announcement_mode_value(mode)), mode);
    }
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Automatic", "UI Automation notifications", "Live region", "Both"}));
    // A label is not a stored value: the file holds "live_region", so the text shown to the user
    // must not be accepted in its place.
    EXPECT_EQ(announcement_mode_from_value("Live region"), std::nullopt);
    EXPECT_EQ(announcement_mode_from_value(""), std::nullopt);
}

TEST(AnnouncementMode, StoredBesideTheOtherPreferencesAndReadBack) {
    TempDataLocations data;
    EXPECT_EQ(load_announcement_mode(), AnnouncementMode::automatic);
    // Saved first, so that writing the mode has something to lose. The folder must survive both
    // later saves of the mode.
    save_output_folder("/srv/out");
    save_announcement_mode(AnnouncementMode::live_region);
    EXPECT_EQ(read_file(data.locations.preferences_file),
              "{\n  \"output_folder\": \"/srv/out\",\n  \"screen_reader_announcements\": \"live_region\"\n}");
    EXPECT_EQ(load_announcement_mode(), AnnouncementMode::live_region);
    save_announcement_mode(AnnouncementMode::both);
    EXPECT_EQ(load_announcement_mode(), AnnouncementMode::both);
    EXPECT_EQ(load_output_folder(), std::filesystem::path("/srv/out"));
}

TEST(AnnouncementMode, AnUnusableStoredValueIsAutomatic) {
    TempDataLocations data;
    // An unknown word, a number, null, a document that is no object, and text that is no JSON.
    // None of them may throw, because a damaged preference should not stop the program.
    for (const char* stored :
         {R"({"screen_reader_announcements": "narrator"})", R"({"screen_reader_announcements": 2})",
          R"({"screen_reader_announcements": null})", "[1, 2]", "{not json"}) {
        SCOPED_TRACE(stored);
        write_file(data.locations.preferences_file, stored);
        EXPECT_EQ(load_announcement_mode(), AnnouncementMode::automatic);
    }
}

}  // namespace
}  // namespace tarnwick
