/*
 * Keeps the API key in one file. Saving trims, checks, protects and encodes the key, and loading
 * undoes the last two steps in reverse order. When there is no current file, loading first tries
 * to take over a legacy key, which goes through the same save path and so the same checks. Copies
 * of the key made while saving or migrating are overwritten once used, since a std::string does
 * not clear its memory when freed.
 */
#include "settings/api_key_store.h"

#include <openssl/crypto.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "base/text_trim.h"
#include "platform/file_replace.h"
#include "platform/key_protection.h"
#include "service/api_key_text.h"
#include "settings/base64.h"
#include "settings/data_locations.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

// A key file is a few hundred bytes; anything far larger is not one, and is
// not read whole into memory at start.
constexpr std::uintmax_t MAX_KEY_FILE_SIZE = 64 * 1024;

fs::path key_file() {
    return data_locations().data_folder / KEY_FILE_NAME;
}

// The error_code overload does not throw on a failed lookup, so a path that cannot be examined
// counts as absent.
bool file_exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace

void save_api_key(const std::string& value) {
    std::string key = trimmed(value);
    if (!is_valid_api_key(key)) {
        OPENSSL_cleanse(key.data(), key.size());
        throw std::invalid_argument(INVALID_API_KEY_TEXT);
    }
    std::vector<unsigned char> blob;
    try {
        blob = platform::protect(key);
    } catch (...) {
        // Wipes the key on this path too, then passes the original exception on unchanged.
        OPENSSL_cleanse(key.data(), key.size());
        throw;
    }
    OPENSSL_cleanse(key.data(), key.size());
    // The folder has to exist before the file can be written, and it is created only once the key
    // has been protected.
    create_private_folders(data_locations().data_folder);
    replace_file_content(key_file(), base64_encode(blob));
}

std::optional<std::string> load_api_key() {
    fs::path file = key_file();
    if (!file_exists(file)) migrate_legacy_key();
    // Asked again because the migration may just have created the file.
    if (!file_exists(file)) return std::nullopt;

    // Checked before reading: 65536 bytes still pass, 65537 do not.
    if (fs::file_size(file) > MAX_KEY_FILE_SIZE) {
        throw std::system_error(std::make_error_code(std::errc::file_too_large),
                                "The key file " + file.string() + " is too large");
    }
    std::ifstream in(file, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
        // errno may be 0 here, and an error code of 0 would mean success, so EIO stands in.
        throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                "Could not read " + file.string());
    }
    return platform::unprotect(base64_decode(text));
}

void delete_api_key() {
    fs::remove(key_file());
}

bool migrate_legacy_key() {
    const fs::path folder = data_locations().data_folder;
    // A current key wins, so an old legacy file cannot overwrite it.
    if (file_exists(folder / KEY_FILE_NAME) || !file_exists(folder / LEGACY_KEY_FILE_NAME)) return false;
    std::optional<std::string> legacy = platform::read_legacy_key(folder / LEGACY_KEY_FILE_NAME);
    if (!legacy) return false;
    std::string key = trimmed(*legacy);
    OPENSSL_cleanse(legacy->data(), legacy->size());
    // A blank legacy key counts as none, and save_api_key is not called with it.
    if (key.empty()) return false;
    save_api_key(key);
    OPENSSL_cleanse(key.data(), key.size());
    return true;
}

}  // namespace tarnwick
