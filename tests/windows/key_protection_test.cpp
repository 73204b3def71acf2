// Data Protection for the current user, and the key store on top of it.

#include "platform/key_protection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <system_error>

#include "platform/windows/dpapi.h"
#include "settings/api_key_store.h"
#include "settings/base64.h"
#include "settings/data_locations.h"
#include "windows_test_support.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

using testing::read_text;
using testing::WindowsTempDir;
using testing::write_text;

TEST(DataProtection, RoundTripsTheBytesOfAnyText) {
    for (const std::string& value :
         {std::string("k3y-sample-0123456789abc"), std::string("\xc3\xa9t\xc3\xa9"),
          std::string("with\0nul", 8), std::string()}) {
        const std::vector<unsigned char> blob = platform::protect(value);
        if (value.size() > 4) {
            EXPECT_EQ(std::string(blob.begin(), blob.end()).find(value), std::string::npos);
        }
        EXPECT_EQ(platform::unprotect(blob), value);
    }
}

TEST(DataProtection, RefusesABlobForOtherEntropyOrChanged) {
    const std::vector<unsigned char> blob = platform::windows_impl::dpapi_protect("secret", "this user");
    EXPECT_EQ(platform::windows_impl::dpapi_unprotect(blob, "this user"), "secret");
    // Another key: the entropy stands in for another user's secret here.
    EXPECT_THROW(platform::windows_impl::dpapi_unprotect(blob, "another user"), std::system_error);
    EXPECT_THROW(platform::unprotect(blob), std::system_error);

    std::vector<unsigned char> changed = platform::protect("secret");
    changed.back() ^= 0x01;
    EXPECT_THROW(platform::unprotect(changed), std::system_error);
    EXPECT_THROW(platform::unprotect({'n', 'o', 't', ' ', 'a', ' ', 'b', 'l', 'o', 'b'}), std::system_error);
}

TEST(DataProtection, TheErrorCarriesTheWindowsCodeAndText) {
    try {
        platform::unprotect({1, 2, 3});
        FAIL() << "a damaged blob was accepted";
    } catch (const std::system_error& error) {
        EXPECT_NE(error.code().value(), 0);
        EXPECT_NE(std::string(error.what()).find("(error " + std::to_string(error.code().value()) + ")"),
                  std::string::npos)
            << error.what();
    }
}

// A blob protected by another Windows user or machine: the test script passes
// one made elsewhere (under Wine: in another prefix) through this variable.
TEST(DataProtection, RefusesABlobFromElsewhere) {
    const char* file = std::getenv("TARNWICK_FOREIGN_KEY_BLOB");
    if (!file || !*file) GTEST_SKIP() << "no blob from another user or machine was given";
    const std::string text = read_text(file);
    ASSERT_FALSE(text.empty());
    EXPECT_THROW(platform::unprotect(base64_decode(text)), std::system_error);
}

class KeyStore : public ::testing::Test {
protected:
    void SetUp() override {
        DataLocations locations;
        locations.application_folder = folder_.path() / "app";
        locations.data_folder = folder_.path() / "data" / "Tarnwick";
        locations.preferences_file = locations.data_folder / "settings.json";
        set_data_locations_for_testing(locations);
    }
    fs::path key_file() const { return folder_.path() / "data" / "Tarnwick" / KEY_FILE_NAME; }
    WindowsTempDir folder_;
};

TEST_F(KeyStore, SavesTheTrimmedKeyAsBase64OfABlobAndReadsItBack) {
    const std::string key = "Abcdefghijklmnopqrstuvwxyz012345";
    save_api_key("  " + key + "\r\n");
    const std::string text = read_text(key_file());
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(text.find(key), std::string::npos);
    EXPECT_EQ(platform::unprotect(base64_decode(text)), key);
    EXPECT_EQ(load_api_key(), key);

    delete_api_key();
    EXPECT_FALSE(fs::exists(key_file()));
    EXPECT_NO_THROW(delete_api_key());
    EXPECT_EQ(load_api_key(), std::nullopt);
}

TEST_F(KeyStore, AKeyFileOfAnotherUserIsAnErrorAndASavedKeyReplacesIt) {
    fs::create_directories(key_file().parent_path());
    const std::vector<unsigned char> foreign = platform::windows_impl::dpapi_protect("someone else", "other");
    write_text(key_file(), base64_encode(foreign));
    EXPECT_THROW(load_api_key(), std::system_error);
    save_api_key("Abcdefghijklmnopqrstuvwxyz012345");
    EXPECT_EQ(load_api_key(), "Abcdefghijklmnopqrstuvwxyz012345");
}

// A legacy file PowerShell cannot convert: on Windows PowerShell fails, Wine's
// powershell.exe is a stub that prints nothing, and without PowerShell the
// load is an error. In every case nothing is taken over, no key file is
// written, the legacy file stays, and the next start tries again.
TEST_F(KeyStore, ALegacyKeyThatCannotBeReadIsNotTakenOver) {
    const fs::path legacy = key_file().parent_path() / LEGACY_KEY_FILE_NAME;
    fs::create_directories(legacy.parent_path());
    write_text(legacy, "not a secure string");
    for (int start = 0; start < 2; ++start) {
        try {
            EXPECT_EQ(load_api_key(), std::nullopt);
        } catch (const std::system_error& error) {
            EXPECT_NE(std::string(error.what()).find("powershell.exe"), std::string::npos) << error.what();
        }
        EXPECT_FALSE(fs::exists(key_file()));
        EXPECT_TRUE(fs::exists(legacy));
    }
    EXPECT_FALSE(migrate_legacy_key());
}

}  // namespace
}  // namespace tarnwick
