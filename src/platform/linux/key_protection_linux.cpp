// Key protection on Linux: AES-256-GCM under a per-user master key kept in the
// Secret Service, or in a private file where no Secret Service answers.

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>

#include "platform/key_protection.h"
#include "platform/linux/file_key_store.h"
#include "platform/linux/secret_service_key_store.h"
#include "platform/user_folders.h"

namespace fs = std::filesystem;

namespace tarnwick::platform {
namespace {

using linux_impl::FileKeyStore;
using linux_impl::SecretServiceKeyStore;

// Blob layout: format byte, nonce, ciphertext, tag. The format byte is also
// authenticated, so a blob of another layout can never be misread.
constexpr unsigned char BLOB_FORMAT = 1;
// 12 bytes is the nonce length OpenSSL's GCM expects by default, so neither encrypt nor decrypt
// sets one. Another size would need that extra call and a new blob format.
constexpr size_t NONCE_SIZE = 12;
constexpr size_t TAG_SIZE = 16;
// 1 + 12 + 16 = 29 bytes, so a 40-byte value makes a 69-byte blob and an empty value one of 29.
constexpr size_t OVERHEAD = 1 + NONCE_SIZE + TAG_SIZE;

// The result of RAND_bytes must be checked: a key that was not filled would still be all zeros and
// would otherwise be used like a real one.
MasterKey new_random_key() {
    MasterKey key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        throw std::runtime_error("The system could not supply random bytes for a new master key.");
    }
    return key;
}

// Lets the context be freed on every way out of encrypt and decrypt, exceptions included.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

CipherContext new_context() {
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) throw std::runtime_error("The encryption library could not start.");
    return context;
}

// Sizes the blob first and lets OpenSSL write nonce, ciphertext and tag straight into their
// places. The nonce is drawn anew for each call, because GCM loses its protection when a nonce is
// used twice under one key.
std::vector<unsigned char> encrypt(const std::string& value, const MasterKey& key) {
    std::vector<unsigned char> blob(OVERHEAD + value.size());
    blob[0] = BLOB_FORMAT;
    unsigned char* nonce = blob.data() + 1;
    unsigned char* cipher_text = nonce + NONCE_SIZE;
    unsigned char* tag = cipher_text + value.size();
    if (RAND_bytes(nonce, NONCE_SIZE) != 1) {
        throw std::runtime_error("The system could not supply random bytes for encryption.");
    }

    CipherContext context = new_context();
    int length = 0;
    // The order is fixed: key and nonce, then the format byte, then the text, and the tag last,
    // since it exists only after the final step. An update with no output buffer adds data that is
    // authenticated but not encrypted. The chain stops at the first failure.
    bool ok = EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
              EVP_EncryptUpdate(context.get(), nullptr, &length, blob.data(), 1) == 1 &&
              EVP_EncryptUpdate(context.get(), cipher_text, &length,
                                reinterpret_cast<const unsigned char*>(value.data()),
                                static_cast<int>(value.size())) == 1 &&
              EVP_EncryptFinal_ex(context.get(), cipher_text + length, &length) == 1 &&
              EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, TAG_SIZE, tag) == 1;
    if (!ok) throw std::runtime_error("The key could not be encrypted.");
    return blob;
}

// Returns nothing when `key` is not the key the blob was made with (or the
// blob was changed): GCM's tag tells the two apart from success.
std::optional<std::string> decrypt(const std::vector<unsigned char>& blob, const MasterKey& key) {
    // The blob must hold at least OVERHEAD bytes, which unprotect checks beforehand. With fewer,
    // the subtraction below would wrap around to a huge size; with 69 it gives 40.
    const unsigned char* nonce = blob.data() + 1;
    const unsigned char* cipher_text = nonce + NONCE_SIZE;
    size_t text_size = blob.size() - OVERHEAD;
    unsigned char tag[TAG_SIZE];
    std::copy(cipher_text + text_size, cipher_text + text_size + TAG_SIZE, tag);

    std::string plain(text_size, '\0');
    CipherContext context = new_context();
    int length = 0;
    // The format byte is fed in exactly as encrypt did, or the tag would not match. The tag has to
    // be set before the final step, which compares it; until then the text in plain is unverified.
    bool ok = EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
              EVP_DecryptUpdate(context.get(), nullptr, &length, blob.data(), 1) == 1 &&
              EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                                cipher_text, static_cast<int>(text_size)) == 1 &&
              EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, TAG_SIZE, tag) == 1 &&
              EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + length,
                                  &length) == 1;
    if (!ok) {
        // The buffer may already hold text that failed the check, so it is cleared before it is
        // dropped.
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

class SecretServiceProvider : public MasterKeyProvider {
public:
    explicit SecretServiceProvider(std::chrono::milliseconds timeout) : store_(timeout) {}

    // Makes a new key only when the service has answered without one. Silence is an error here,
    // because a key may exist that could not be seen, and data under a second key would not match
    // it.
    MasterKey key_for_protect() override {
        SecretServiceLookup found = store_.lookup();
        if (!found.answered) throw std::runtime_error("The Secret Service did not answer.");
        if (found.key) return *found.key;
        MasterKey key = new_random_key();
        if (!store_.store(key)) throw std::runtime_error("The Secret Service did not store the master key.");
        return key;
    }

    // Silence and a missing key both give an empty list, which unprotect reports as no stored
    // master key.
    std::vector<MasterKey> keys_for_unprotect() override {
        SecretServiceLookup found = store_.lookup();
        if (found.key) return {*found.key};
        return {};
    }

private:
    using SecretServiceLookup = linux_impl::SecretServiceLookup;
    SecretServiceKeyStore store_;
};

class FileProvider : public MasterKeyProvider {
public:
    explicit FileProvider(fs::path key_file) : store_(std::move(key_file)) {}

    MasterKey key_for_protect() override { return store_.load_or_create(); }

    std::vector<MasterKey> keys_for_unprotect() override {
        if (auto key = store_.load()) return {*key};
        return {};
    }

private:
    FileKeyStore store_;
};

// Joins the two stores: one key is chosen for protecting, while unprotecting gets the keys of
// both. Unlike SecretServiceProvider, it does not fail when the service is silent but turns to the
// file.
class DefaultProvider : public MasterKeyProvider {
public:
    DefaultProvider(fs::path fallback_file, std::chrono::milliseconds timeout)
        : secret_service_(timeout), file_(std::move(fallback_file)) {}

    // The Secret Service is preferred whenever it answers; data protected
    // under the file's key while it did not answer stays readable, because
    // unprotecting tries both keys.
    MasterKey key_for_protect() override {
        linux_impl::SecretServiceLookup found = secret_service_.lookup();
        if (found.key) return *found.key;
        if (found.answered) {
            MasterKey key = new_random_key();
            // The new key is used only once it is stored, as data protected under a lost key could
            // never be read again. A refusal, such as from a locked default collection, drops it
            // and leads to the file.
            if (secret_service_.store(key)) return key;
        }
        return file_.load_or_create();
    }

    std::vector<MasterKey> keys_for_unprotect() override {
        std::vector<MasterKey> keys;
        if (auto key = secret_service_.lookup().key) keys.push_back(*key);
        // The file's key comes second and is left out when it equals the first, so decrypt does
        // not try the same key twice.
        if (auto key = file_.load(); key && std::find(keys.begin(), keys.end(), *key) == keys.end()) {
            keys.push_back(*key);
        }
        return keys;
    }

private:
    SecretServiceKeyStore secret_service_;
    FileKeyStore file_;
};

// Uses OPENSSL_cleanse because the compiler may remove an ordinary overwrite of memory that is
// about to be freed.
void wipe(std::vector<MasterKey>& keys) {
    for (MasterKey& key : keys) OPENSSL_cleanse(key.data(), key.size());
}

}  // namespace

std::unique_ptr<MasterKeyProvider> make_secret_service_key_provider(std::chrono::milliseconds timeout) {
    return std::make_unique<SecretServiceProvider>(timeout);
}

std::unique_ptr<MasterKeyProvider> make_file_key_provider(const fs::path& key_file) {
    return std::make_unique<FileProvider>(key_file);
}

std::unique_ptr<MasterKeyProvider> make_default_key_provider(const fs::path& fallback_file,
                                                             std::chrono::milliseconds timeout) {
    return std::make_unique<DefaultProvider>(fallback_file, timeout);
}

fs::path default_master_key_file() {
    return user_state_home() / "tarnwick-keys" / "master-key";
}

fs::path earlier_master_key_file() {
    return user_data_home() / "Tarnwick" / "master-key";
}

// Takes one key from the provider and clears this copy whether encrypt returns or throws.
std::vector<unsigned char> protect(const std::string& value, MasterKeyProvider& keys) {
    MasterKey key = keys.key_for_protect();
    try {
        std::vector<unsigned char> blob = encrypt(value, key);
        OPENSSL_cleanse(key.data(), key.size());
        return blob;
    } catch (...) {
        OPENSSL_cleanse(key.data(), key.size());
        throw;
    }
}

std::string unprotect(const std::vector<unsigned char>& data, MasterKeyProvider& keys) {
    // Checked before the provider is asked, so a damaged blob costs no lookup. The size test comes
    // first, which keeps data[0] valid for an empty blob and gives decrypt the length it relies
    // on.
    if (data.size() < OVERHEAD || data[0] != BLOB_FORMAT) {
        throw std::runtime_error("The protected key is damaged.");
    }
    std::vector<MasterKey> candidates = keys.keys_for_unprotect();
    if (candidates.empty()) {
        throw std::runtime_error(
            "No master key is stored for this user, so the protected key cannot be read.");
    }
    // The blob does not say which key made it, so each candidate is tried in turn. The tag rejects
    // a wrong key, so the first success is the right one.
    for (const MasterKey& key : candidates) {
        if (auto value = decrypt(data, key)) {
            wipe(candidates);
            // The value is moved out of the optional, which saves a further copy of the secret.
            return std::move(*value);
        }
    }
    wipe(candidates);
    throw std::runtime_error(
        "The protected key cannot be read: it was protected for another user or computer, or it is damaged.");
}

namespace {

// Moves a fallback key that an earlier version kept inside the data folder to
// its own private folder, so that a copy of the data folder no longer carries
// it. Best effort: when the move fails, the key is read where it is.
fs::path fallback_key_file() {
    const fs::path current = default_master_key_file();
    const fs::path earlier = earlier_master_key_file();
    std::error_code error;
    // A key at the current place wins even if an earlier one exists too. With neither, the current
    // path is returned, and a new key will be created there.
    if (fs::exists(current, error) || !fs::exists(earlier, error)) return current;
    // Only the folders above the key folder are made here, with ordinary permissions. The key
    // folder itself is made by mkdir with 0700, so it is private from the start. An error here is
    // not examined, as mkdir then fails too and the earlier path is used.
    fs::create_directories(current.parent_path().parent_path(), error);
    if (::mkdir(current.parent_path().c_str(), 0700) != 0 && errno != EEXIST) return earlier;
    // The rename fails, for instance, when the two folders are on different file systems; the
    // earlier file is then still in place.
    if (::rename(earlier.c_str(), current.c_str()) != 0) return earlier;
    return current;
}

}  // namespace

// Builds the provider anew on each call, so a key still at its earlier place gets another chance
// to move each time.
std::vector<unsigned char> protect(const std::string& value) {
    auto keys = make_default_key_provider(fallback_key_file(), SECRET_SERVICE_TIMEOUT);
    return protect(value, *keys);
}

std::string unprotect(const std::vector<unsigned char>& data) {
    auto keys = make_default_key_provider(fallback_key_file(), SECRET_SERVICE_TIMEOUT);
    return unprotect(data, *keys);
}

std::optional<std::string> read_legacy_key(const fs::path&) {
    // Older versions never ran on Linux, so no legacy form exists here.
    return std::nullopt;
}

}  // namespace tarnwick::platform
