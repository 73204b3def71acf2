// Key protection. The tests named SecretService* need a running Secret Service
// and are run by with_secret_service.sh; the others run with a D-Bus address
// that leads nowhere, so that no Secret Service can answer.

#include "platform/key_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarnwick::testing::ScopedEnv;
using tarnwick::testing::TempDir;

namespace tarnwick::platform {
namespace {

// Handed to the providers that talk to the Secret Service; the file providers take no time limit.
constexpr auto TIMEOUT = 5000ms;

// Compares bytes rather than C strings, since a blob is binary and may contain zero bytes.
bool contains(const std::vector<unsigned char>& haystack, const std::string& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The mask drops the file type and keeps the setuid, setgid and sticky bits besides the usual
// nine, so a comparison with 0600 also fails when one of those is set. If stat fails, the failure
// is recorded and the zeroed struct gives 0.
unsigned permissions_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Opened as binary and read to the end, so the bytes can be compared exactly. A file that cannot
// be opened gives an empty string.
std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Points the home, data and state folders into a temporary folder, so that the default key paths
// do not lead to the real keys of whoever runs the tests. The folder must stay the first member:
// the others build their paths from it, and it is destroyed after them.
class KeyProtectionTest : public ::testing::Test {
protected:
    TempDir temp;
    ScopedEnv home{"HOME", (temp / "home").c_str()};
    ScopedEnv data_home{"XDG_DATA_HOME", (temp / "data-home").c_str()};
    ScopedEnv state_home{"XDG_STATE_HOME", (temp / "state-home").c_str()};
};

TEST_F(KeyProtectionTest, ValuesComeBackUnchanged) {
    auto keys = make_file_key_provider(temp / "keys" / "master-key");
    // The last value needs its length of 10, because a string built from the bare literal would
    // end at the zero byte after "nul".
    const std::string values[] = {"",
                                  "a",
                                  "0123456789abcdef0123456789abcdef",
                                  "schlüssel ✓",
                                  std::string(5000, 'k'),
                                  std::string("nul\0inside", 10)};
    for (const std::string& value : values) {
        // Traces the length and not the value, which may be 5000 characters long or contain a zero
        // byte.
        SCOPED_TRACE(value.size());
        EXPECT_EQ(unprotect(protect(value, *keys), *keys), value);
    }
}

TEST_F(KeyProtectionTest, BlobHidesTheValue) {
    auto keys = make_file_key_provider(temp / "master-key");
    const std::string value = "sEcReT-api-KEY-1234567890";
    std::vector<unsigned char> first = protect(value, *keys);
    std::vector<unsigned char> second = protect(value, *keys);
    EXPECT_FALSE(contains(first, value));
    // The first eight characters are searched for as well, so a blob that shows only part of the
    // value also fails.
    EXPECT_FALSE(contains(first, value.substr(0, 8)));
    // A fresh nonce each time: equal keys do not give equal blobs.
    EXPECT_NE(first, second);
}

TEST_F(KeyProtectionTest, BlobUnderAnotherMasterKeyIsRejected) {
    auto mine = make_file_key_provider(temp / "mine" / "master-key");
    auto other = make_file_key_provider(temp / "other" / "master-key");
    std::vector<unsigned char> blob = protect("my key", *mine);
    protect("their key", *other);  // gives the other provider a key of its own

    // Here a key exists but is the wrong one; the provider further down has no key at all. Both
    // must end in the same kind of error.
    EXPECT_THROW(unprotect(blob, *other), std::runtime_error);
    auto nothing_stored = make_file_key_provider(temp / "none" / "master-key");
    EXPECT_THROW(unprotect(blob, *nothing_stored), std::runtime_error);
    EXPECT_FALSE(fs::exists(temp / "none")) << "reading must not create a master key";
}

TEST_F(KeyProtectionTest, DamagedBlobIsRejected) {
    auto keys = make_file_key_provider(temp / "master-key");
    const std::vector<unsigned char> blob = protect("the key", *keys);

    std::vector<std::vector<unsigned char>> damaged;
    // One bit is flipped in each part of the blob, always in a fresh copy, so each case has a
    // single fault. The braces give the first three positions the type of blob.size() - 1, as the
    // list needs one type.
    for (size_t i : {size_t{0}, size_t{1}, size_t{14}, blob.size() - 1}) {  // format, nonce, text, tag
        std::vector<unsigned char> changed = blob;
        changed[i] ^= 0x01;
        damaged.push_back(changed);
    }
    // The cut blobs lack the last byte, keep only the first 10, or are empty. They must be refused
    // with an error, not read past their end.
    damaged.emplace_back(blob.begin(), blob.end() - 1);
    damaged.emplace_back(blob.begin(), blob.begin() + 10);
    damaged.emplace_back();
    for (const auto& data : damaged) {
        EXPECT_THROW(unprotect(data, *keys), std::runtime_error);
    }
}

TEST_F(KeyProtectionTest, MasterKeyFileIsPrivateAndReused) {
    const fs::path key_file = temp / "new-folder" / "master-key";
    // The provider lives only for this statement, so whatever later providers know must come from
    // the file.
    std::vector<unsigned char> blob = protect("the key", *make_file_key_provider(key_file));

    EXPECT_EQ(permissions_of(key_file), 0600u);
    EXPECT_EQ(permissions_of(key_file.parent_path()), 0700u);
    EXPECT_EQ(fs::file_size(key_file), 32u);

    // A later provider (a later run) finds the same key.
    EXPECT_EQ(unprotect(blob, *make_file_key_provider(key_file)), "the key");

    // A mode widened by someone is narrowed again, and the key still works.
    fs::permissions(key_file, fs::perms::others_read | fs::perms::group_read, fs::perm_options::add);
    // Only reading happens here, so it is unprotect that narrows the mode checked next.
    EXPECT_EQ(unprotect(blob, *make_file_key_provider(key_file)), "the key");
    EXPECT_EQ(permissions_of(key_file), 0600u);
}

TEST_F(KeyProtectionTest, DamagedMasterKeyFileIsReplacedWhenProtecting) {
    const fs::path key_file = temp / "master-key";
    auto keys = make_file_key_provider(key_file);
    std::vector<unsigned char> old_blob = protect("old", *keys);
    // The temporary stream closes at the end of the statement, so the five bytes are on disk
    // before the key is read again.
    std::ofstream(key_file, std::ios::trunc) << "short";

    // The same provider had the right key a moment ago, so the error shows that it goes back to
    // the file. Reading does not repair the file; only the next protect writes a new key, and the
    // old blob stays unreadable.
    EXPECT_THROW(unprotect(old_blob, *keys), std::runtime_error);
    std::vector<unsigned char> new_blob = protect("new", *keys);
    EXPECT_EQ(unprotect(new_blob, *keys), "new");
    EXPECT_EQ(fs::file_size(key_file), 32u);
    EXPECT_EQ(permissions_of(key_file), 0600u);
}

TEST_F(KeyProtectionTest, UnwritableKeyFolderIsAnOperatingSystemError) {
    // A regular file stands where the key's folder would be, so the folder cannot be created, even
    // by root, whom permission bits would not stop.
    std::ofstream(temp / "a-file") << "x";
    auto keys = make_file_key_provider(temp / "a-file" / "master-key");
    // std::system_error derives from std::runtime_error, so this asks for more than the tests of
    // bad blobs do: a caller can tell a disk problem from a key that does not fit.
    EXPECT_THROW(protect("the key", *keys), std::system_error);
}

TEST_F(KeyProtectionTest, WithoutSecretServiceTheDefaultUsesThePrivateFile) {
    // Outside the data folder, so that a copy of that folder cannot be decrypted.
    EXPECT_EQ(default_master_key_file(), temp / "state-home" / "tarnwick-keys" / "master-key");

    // Without a provider argument both calls use the default one, which falls back to the file
    // because no Secret Service answers.
    std::vector<unsigned char> blob = protect("default path key");
    EXPECT_EQ(unprotect(blob), "default path key");
    ASSERT_TRUE(fs::exists(default_master_key_file()));
    EXPECT_FALSE(fs::exists(temp / "data-home"));
    EXPECT_EQ(permissions_of(default_master_key_file()), 0600u);
    EXPECT_EQ(permissions_of(default_master_key_file().parent_path()), 0700u);
    EXPECT_FALSE(contains(blob, "default path key"));
    std::string stored = file_bytes(default_master_key_file());
    EXPECT_EQ(stored.find("default path key"), std::string::npos);
}

TEST_F(KeyProtectionTest, WithoutSecretServiceAKeyFileInTheDataFolderIsMovedOut) {
    const fs::path earlier = earlier_master_key_file();
    EXPECT_EQ(earlier, temp / "data-home" / "Tarnwick" / "master-key");
    const std::vector<unsigned char> blob = protect("saved earlier", *make_file_key_provider(earlier));
    // Read before unprotect, which removes the file from this place.
    const std::string master = file_bytes(earlier);

    // Reading alone is enough to cause the move; nothing has been protected with the default
    // provider yet.
    EXPECT_EQ(unprotect(blob), "saved earlier");
    EXPECT_FALSE(fs::exists(earlier));
    // Equal bytes prove that the key was moved and not made anew, which would have left the saved
    // blob unreadable.
    EXPECT_EQ(file_bytes(default_master_key_file()), master);
    EXPECT_EQ(permissions_of(default_master_key_file().parent_path()), 0700u);
    EXPECT_EQ(unprotect(protect("saved now")), "saved now");
}

TEST_F(KeyProtectionTest, SecretServiceAloneFailsWhenItCannotKeepAKey) {
    auto keys = make_secret_service_key_provider(TIMEOUT);
    // There is no file to fall back on here, so protecting has to fail rather than return a blob
    // whose key is stored nowhere.
    EXPECT_THROW(protect("the key", *keys), std::runtime_error);
    // Looking for keys to read with does not throw; it just finds none.
    EXPECT_TRUE(keys->keys_for_unprotect().empty());
}

TEST_F(KeyProtectionTest, NoLegacyKeyIsTakenOverOnLinux) {
    fs::path legacy = temp / "api-key.dat";
    std::ofstream(legacy) << "01000000d08c9ddf0115d1118c7a00c04fc297eb";
    // The result is empty rather than an error, and the check below shows that the file is left as
    // it was.
    EXPECT_EQ(read_legacy_key(legacy), std::nullopt);
    EXPECT_EQ(file_bytes(legacy), "01000000d08c9ddf0115d1118c7a00c04fc297eb");
}

// --- With a Secret Service (run by with_secret_service.sh) ---

class SecretServiceTest : public KeyProtectionTest {};

TEST_F(SecretServiceTest, DefaultKeepsTheMasterKeyInTheSecretService) {
    const fs::path fallback = temp / "fallback" / "master-key";
    // The fallback path is inside the temporary folder, so the check below can tell whether a key
    // file was written.
    auto keys = make_default_key_provider(fallback, TIMEOUT);
    std::vector<unsigned char> blob = protect("service key", *keys);

    EXPECT_EQ(unprotect(blob, *keys), "service key");
    EXPECT_FALSE(fs::exists(fallback)) << "no key file while the Secret Service answers";
    // The Secret Service alone can read it, so the key is stored there.
    EXPECT_EQ(unprotect(blob, *make_secret_service_key_provider(TIMEOUT)), "service key");
    // A second protection reuses the stored master key rather than replacing it.
    std::vector<unsigned char> second = protect("second", *keys);
    // Reads the first blob once more after the second protection, which would fail if the master
    // key had been replaced.
    EXPECT_EQ(unprotect(blob, *keys), "service key");
    EXPECT_EQ(unprotect(second, *keys), "second");

    // Another user or machine with its own fallback file cannot read it.
    auto elsewhere = make_file_key_provider(temp / "elsewhere" / "master-key");
    protect("x", *elsewhere);
    EXPECT_THROW(unprotect(blob, *elsewhere), std::runtime_error);
}

TEST_F(SecretServiceTest, KeysSavedWhileTheServiceWasAwayStayReadable) {
    const fs::path fallback = temp / "fallback" / "master-key";
    // Stands for a time without the service: the key exists only in the fallback file.
    std::vector<unsigned char> from_file_time = protect("saved offline", *make_file_key_provider(fallback));

    auto keys = make_default_key_provider(fallback, TIMEOUT);
    // The default provider must be able to use the file's key too, even though the service answers
    // now.
    EXPECT_EQ(unprotect(from_file_time, *keys), "saved offline");
    std::vector<unsigned char> now = protect("saved online", *keys);
    // A provider without the file can read the new blob, so its key is in the service.
    EXPECT_EQ(unprotect(now, *make_secret_service_key_provider(TIMEOUT)), "saved online");
}

}  // namespace
}  // namespace tarnwick::platform
