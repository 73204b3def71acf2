#include "updates/offer_text.h"

#include <gtest/gtest.h>

#include "base/app_identity.h"
#include "updates/about_text.h"

namespace tarnwick {
namespace {

TEST(OfferText, SummaryForUpdateAndReinstall) {
    const Release release{"2.7.0", "", "https://x", std::string(64, 'a'), 1073741824};
    EXPECT_EQ(offer_summary(release, false, "2.6.40"),
              "An update is available.\n"
              "Current version: 2.6.40\n"
              "Available version: 2.7.0\n"
              "Download size: 1024.0 MB\n"
              "\n"
              "After downloading, the app will close, update this copy and reopen.\n"
              "Saved preferences, the saved API key and recordings are kept.\n"
              "File selections and sound changes made in this session will need choosing again.");
    const Release small{"2.6.40", "Fixes.", "https://x", std::string(64, 'a'), 1572864 + 52429};
    const std::string reinstall =
        offer_summary(small, true, "2.6.40", std::string("Use the package manager."));
    EXPECT_EQ(reinstall,
              "You have the current version. You can reinstall it to repair application files.\n"
              "Current version: 2.6.40\n"
              "Available version: 2.6.40\n"
              "Download size: 1.6 MB\n"
              "\n"
              "Use the package manager.");
    EXPECT_EQ(offer_notes(release), "No release notes were supplied.");
    EXPECT_EQ(offer_notes(small), "Fixes.");
}

TEST(AboutText, NamesVersionAndTheRunningExecutable) {
    EXPECT_EQ(
        about_text("/opt/some folder/tarnwick"),
        std::string("Tarnwick\n\nVersion: ") + APP_VERSION +
            "\n\nChoose recordings, send them to Auphonic for sound processing, and download the finished "
            "files.\n\nRunning from:\n/opt/some folder/tarnwick\n\nPress Escape to close this window.");
}

}  // namespace
}  // namespace tarnwick
