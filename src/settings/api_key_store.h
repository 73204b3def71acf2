#pragma once

#include <optional>
#include <string>

// The user's API key on disk between runs: protected for the current user
// (platform key protection) and stored as Base64 text in the file
// "protected-api-key.dat" of the data folder. The key is never logged, shown
// or written in the clear; nothing is held between calls.
// Thread: the program calls these on the GUI thread; a call may wait a few
// seconds for the user's Secret Service, never longer.
namespace tarnwick {

inline constexpr const char* KEY_FILE_NAME = "protected-api-key.dat";
inline constexpr const char* LEGACY_KEY_FILE_NAME = "api-key.dat";

// Stores `value` with white space trimmed from both ends, replacing an earlier
// key. Creates the data folder (mode 0700) when needed. Throws
// std::invalid_argument (a key with characters outside printable ASCII, such
// as a pasted line break; the message says so), FileError (folder or file not
// writable) or std::runtime_error (the key could not be protected).
void save_api_key(const std::string& value);

// The saved key, or nothing when none is saved (after trying the legacy
// migration). Throws (std::invalid_argument for a file that is not Base64,
// std::runtime_error for one protected under another user's or machine's
// master key or damaged, std::system_error for an unreadable file); callers
// then start without a key.
std::optional<std::string> load_api_key();

// Removes the key file when it exists; a missing file is no error. Throws
// std::filesystem::filesystem_error when an existing file cannot be removed.
void delete_api_key();

// Takes over a key from the legacy key file once: returns true when one was
// read and saved. Does nothing when a current key file exists or no legacy
// file does; the legacy file is never changed. Throws like save_api_key.
bool migrate_legacy_key();

}  // namespace tarnwick
