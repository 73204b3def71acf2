/*
 * Pins down how version text becomes four numbers that compare from left to right, and which text
 * is refused with an UpdateError.
 */
#include "updates/version_numbers.h"

#include <gtest/gtest.h>

#include "base/update_error.h"

namespace tarnwick {
namespace {

TEST(VersionNumbers, FillsMissingGroupsWithZero) {
    EXPECT_EQ(version_numbers("2.6"), (VersionNumbers{2, 6, 0, 0}));
    EXPECT_EQ(version_numbers("7"), (VersionNumbers{7, 0, 0, 0}));
    EXPECT_EQ(version_numbers("1.2.3.65535"), (VersionNumbers{1, 2, 3, 65535}));
    EXPECT_EQ(version_numbers("00001.0"), (VersionNumbers{1, 0, 0, 0}));
}

TEST(VersionNumbers, ComparesGroupByGroup) {
    EXPECT_EQ(version_numbers("2.6.40"), version_numbers("2.6.40.0"));
    // Groups compare as numbers: 10 is above 9, although as text "2.10" sorts before "2.9".
    EXPECT_GT(version_numbers("2.10"), version_numbers("2.9"));
    EXPECT_LT(version_numbers("2.6.40"), version_numbers("2.6.40.1"));
    EXPECT_GT(version_numbers("3"), version_numbers("2.65535.65535.65535"));
}

TEST(VersionNumbers, RefusesEverythingElse) {
    // A group has at most five digits and a value up to 65535, so "123456" and "65536" both fail.
    // ADD_FAILURE does not end the test, so the remaining texts are still tried.
    for (const char* text : {"", "1.2.3.4.5", "65536", "1.65536", "2.6 ", " 2.6", "v2.6", "2..6", "2.6.",
                             ".2", "123456", "2.6-beta", "2,6", "+1", "-1", "\xd9\xa1", "2.6\n"}) {
        try {
            version_numbers(text);
            ADD_FAILURE() << "accepted \"" << text << "\"";
        } catch (const UpdateError& error) {
            EXPECT_STREQ(error.what(), "The update has an invalid version number.") << text;
        }
    }
}

}  // namespace
}  // namespace tarnwick
