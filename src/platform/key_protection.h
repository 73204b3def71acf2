#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Protection of a secret (the API key) for the current user, so that a copied
// blob is useless to another user or machine. On Linux the blob is AES-256-GCM
// under a random 256-bit master key that lives in the user's Secret Service, or,
// where no Secret Service answers, in a file that only the user can read in the
// user's own state folder, apart from the program's data folder (so a copy of
// the data folder alone cannot be decrypted) and never beside a portable copy.
//
// Thread: any thread; calls that reach the Secret Service wait at most their
// time-out. Nothing is cached between calls.
namespace tarnwick::platform {

using MasterKey = std::array<unsigned char, 32>;

// Where master keys come from. Owned by the caller of protect/unprotect.
class MasterKeyProvider {
public:
    virtual ~MasterKeyProvider() = default;
    // The key that protects new data; created and stored when there is none.
    // Throws std::system_error or std::runtime_error when no key can be had.
    virtual MasterKey key_for_protect() = 0;
    // Every key that may have protected earlier data, the likeliest first.
    // Empty when none is stored. Does not throw for a missing or unreachable store.
    virtual std::vector<MasterKey> keys_for_unprotect() = 0;
};

// The Secret Service alone. Throws from key_for_protect when the service does
// not answer within `timeout`.
std::unique_ptr<MasterKeyProvider> make_secret_service_key_provider(std::chrono::milliseconds timeout);

// A key file alone (created with mode 0600, its folder with 0700).
std::unique_ptr<MasterKeyProvider> make_file_key_provider(const std::filesystem::path& key_file);

// The Secret Service when it answers within `timeout`, else `fallback_file`;
// unprotecting tries the keys of both.
std::unique_ptr<MasterKeyProvider> make_default_key_provider(const std::filesystem::path& fallback_file,
                                                             std::chrono::milliseconds timeout);

// The default fallback key file: the user state home + "tarnwick-keys" +
// "master-key", its folder created with mode 0700.
std::filesystem::path default_master_key_file();

// Where earlier versions kept the fallback key file, inside the data folder:
// the user data home + "Tarnwick" + "master-key". The one-argument
// protect/unprotect move a key found there to default_master_key_file().
std::filesystem::path earlier_master_key_file();

// The Secret Service time-out used by the one-argument protect/unprotect.
inline constexpr std::chrono::milliseconds SECRET_SERVICE_TIMEOUT{5000};

// Protects the bytes of `value` with the provider's key. Throws
// std::system_error (files) or std::runtime_error (no key, crypto failure).
std::vector<unsigned char> protect(const std::string& value, MasterKeyProvider& keys);

// Returns the text protected in `data`. Throws std::runtime_error when the blob
// is damaged or was protected under a key the provider does not hold.
std::string unprotect(const std::vector<unsigned char>& data, MasterKeyProvider& keys);

// Both with make_default_key_provider(default_master_key_file(), SECRET_SERVICE_TIMEOUT).
std::vector<unsigned char> protect(const std::string& value);
std::string unprotect(const std::vector<unsigned char>& data);

// Reads a key that an older version saved in `legacy_file` in a form only the
// operating system's own tools can read. Returns nothing when nothing could be
// taken over; on Linux there is no such older form, so always nothing.
std::optional<std::string> read_legacy_key(const std::filesystem::path& legacy_file);

}  // namespace tarnwick::platform
