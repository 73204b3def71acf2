// The key store on its real protection path. CTest runs this with a D-Bus
// address that leads nowhere, so the master key lives in the private fallback
// file under the temporary XDG data home.

#include "settings/api_key_store.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/key_protection.h"
#include "settings/base64.h"
#include "settings/data_test_support.h"

namespace fs = std::filesystem;
using tarnwick::testing::read_file;
using tarnwick::testing::TempDataLocations;
using tarnwick::testing::write_file;

namespace tarnwick {
namespace {

// The member order matters: data sets up the temporary locations, and the two paths after it are
// built from them. They name the installed folder, so a test that moves the data folder has to
// build its own path.
class ApiKeyStoreTest : public ::testing::Test {
protected:
    TempDataLocations data;
    fs::path key_file = data.locations.data_folder / "protected-api-key.dat";
    fs::path legacy_file = data.locations.data_folder / "api-key.dat";
};

TEST_F(ApiKeyStoreTest, KeyIsTrimmedStoredAsBase64AndReadBack) {
    const std::string key = "Abc123-the-users-api-key-XYZ";
    save_api_key("  \t" + key + " \r\n");

    EXPECT_EQ(load_api_key(), key);
    std::string text = read_file(key_file);
    // The pattern has no place for whitespace, so the file must hold one unbroken run of Base64
    // with at most two padding signs.
    EXPECT_TRUE(std::regex_match(text, std::regex("[A-Za-z0-9+/]+={0,2}"))) << text;
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(text.find(key), std::string::npos);
    std::vector<unsigned char> blob = base64_decode(text);
    // Searching the text alone would miss a key that was encoded but not encrypted, so the decoded
    // bytes are searched too. std::search returns the end when it finds nothing.
    EXPECT_EQ(std::search(blob.begin(), blob.end(), key.begin(), key.end()), blob.end());
    // Decoding the file gives exactly what the platform layer can open, with no header or wrapper
    // of the store's own.
    EXPECT_EQ(platform::unprotect(blob), key);

    // Saving again replaces the key.
    save_api_key("second-key");
    EXPECT_EQ(load_api_key(), "second-key");
}

// A missing file is a normal state and not an error: loading gives nullopt, and deleting has
// nothing to do.
TEST_F(ApiKeyStoreTest, NoKeyFileMeansNoKey) {
    EXPECT_EQ(load_api_key(), std::nullopt);
    EXPECT_NO_THROW(delete_api_key());
    EXPECT_FALSE(fs::exists(data.locations.data_folder)) << "neither reading nor deleting creates files";
}

TEST_F(ApiKeyStoreTest, DeleteRemovesTheKey) {
    save_api_key("key-to-delete");
    delete_api_key();
    EXPECT_FALSE(fs::exists(key_file));
    EXPECT_EQ(load_api_key(), std::nullopt);
}

TEST_F(ApiKeyStoreTest, CharactersOutsideTheAlphabetAreSkipped) {
    save_api_key("wrapped-key");
    std::string text = read_file(key_file);
    std::string wrapped;
    // Breaks the text into lines of 8 characters, as an editor or a mail program might. The last
    // substr simply returns what is left.
    for (size_t i = 0; i < text.size(); i += 8) wrapped += text.substr(i, 8) + "\r\n";
    write_file(key_file, " " + wrapped + "\n");
    EXPECT_EQ(load_api_key(), "wrapped-key");
}

TEST_F(ApiKeyStoreTest, DamagedKeyFilesFail) {
    save_api_key("a-good-key-0123456789");
    const std::string good = read_file(key_file);
    // Some entries are broken Base64 and others decode well but hold a wrong blob, so both layers
    // have to notice. For the truncated one, a text of 100 characters would be cut to 100 / 2 / 4
    // * 4 = 48, still whole groups, which leaves the failure to the protection. "AAAA" puts three
    // zero bytes before the blob.
    const std::string damaged[] = {
        "",
        "abc",                                    // not whole groups
        "====",                                   // padding only
        "QUJD=RUY=",                              // padding inside
        good.substr(0, good.size() / 2 / 4 * 4),  // truncated blob, still whole Base64
        good.substr(0, good.size() - 1),
        "AAAA" + good,  // the blob shifted
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        write_file(key_file, text);
        // The type is left open because decoding and unprotecting fail with exceptions of their
        // own.
        EXPECT_ANY_THROW(load_api_key());
    }
}

TEST_F(ApiKeyStoreTest, KeyFileFromAnotherUserFailsUntilANewKeyIsSaved) {
    save_api_key("my-key");
    // Another user's master key: the file was made under a key this user lacks.
    fs::remove(platform::default_master_key_file());
    // Called for its side effect. Without it the load below would meet a missing master key, and
    // not one that does not fit.
    platform::protect("something else");  // a new master key for this user
    EXPECT_THROW(load_api_key(), std::runtime_error);

    // Saving must not depend on reading the old file, or the user could never get out of this
    // state.
    save_api_key("replacement-key");
    EXPECT_EQ(load_api_key(), "replacement-key");
}

TEST_F(ApiKeyStoreTest, MasterKeyNeverLivesInThePortableDataFolder) {
    DataLocations portable = data.locations;
    portable.portable = true;
    portable.data_folder = data.temp / "app" / "Data";
    // Has to be set again, because the copied value still points into the installed data folder.
    portable.preferences_file = portable.data_folder / "settings.json";
    set_data_locations_for_testing(portable);

    save_api_key("portable-key");
    EXPECT_EQ(load_api_key(), "portable-key");
    EXPECT_TRUE(fs::exists(portable.data_folder / "protected-api-key.dat"));
    // A portable folder travels with its owner, so the master key must not lie anywhere below it,
    // or whoever holds the folder could open the stored key.
    for (const auto& entry : fs::recursive_directory_iterator(data.temp / "app")) {
        EXPECT_NE(entry.path().filename(), "master-key") << entry.path();
    }
    EXPECT_TRUE(fs::exists(platform::default_master_key_file()));
}

TEST_F(ApiKeyStoreTest, TheInstalledDataFolderIsPrivateAndHoldsNoMasterKey) {
    save_api_key("installed-key");
    EXPECT_EQ(load_api_key(), "installed-key");
    // The mask keeps the nine permission bits and leaves out special ones such as set-group-id.
    // What remains must be access for the owner alone.
    EXPECT_EQ(fs::status(data.locations.data_folder).permissions() & fs::perms::all, fs::perms(0700));
    // A copy of the data folder alone cannot be decrypted.
    EXPECT_TRUE(fs::exists(platform::default_master_key_file()));
    for (const auto& entry : fs::recursive_directory_iterator(data.locations.data_folder)) {
        EXPECT_NE(entry.path().filename(), "master-key") << entry.path();
    }
}

TEST_F(ApiKeyStoreTest, AKeyThatCouldInjectHeadersIsRefused) {
    // The bad characters stand inside the keys, because trimming would take a line break or tab
    // off the ends. The last key ends in a letter that UTF-8 writes as two bytes, both outside
    // ASCII.
    for (const std::string key : {"abc\r\nX-Injected: yes", "tab\tinside", "caf\xc3\xa9"}) {
        try {
            save_api_key(key);
            ADD_FAILURE() << "saved " << key;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(
                std::string(error.what()),
                "An API key holds only ASCII letters, digits and punctuation, and this one holds a line "
                "break, a tab or another character that cannot be sent.");
        }
    }
    // The refusal comes before anything is written, so no key file may exist after three failed
    // saves.
    EXPECT_FALSE(fs::exists(key_file));
    // Spaces between words stay, and only the ends are trimmed.
    save_api_key("  spaces around are trimmed \n");
    EXPECT_EQ(load_api_key(), "spaces around are trimmed");
}

TEST_F(ApiKeyStoreTest, UnwritableDataFolderIsAnOperatingSystemError) {
    // A plain file where the folder belongs blocks its creation even for root, whom permission
    // bits would not stop.
    write_file(data.locations.data_folder, "a file in the way");
    EXPECT_THROW(save_api_key("key"), std::system_error);
}

// The old format cannot be used here, so migration reports false, leaves the file byte for byte as
// it was and creates no new key file.
TEST_F(ApiKeyStoreTest, LegacyKeyFileIsLeftAloneAndGivesNoKeyOnLinux) {
    write_file(legacy_file, "01000000d08c9ddf0115d1118c7a00c04fc297eb0100");
    EXPECT_FALSE(migrate_legacy_key());
    EXPECT_EQ(load_api_key(), std::nullopt);
    EXPECT_EQ(read_file(legacy_file), "01000000d08c9ddf0115d1118c7a00c04fc297eb0100");
    EXPECT_FALSE(fs::exists(key_file));

    save_api_key("current");
    EXPECT_FALSE(migrate_legacy_key()) << "a current key file is never replaced by the legacy one";
    EXPECT_EQ(load_api_key(), "current");
}

}  // namespace
}  // namespace tarnwick
