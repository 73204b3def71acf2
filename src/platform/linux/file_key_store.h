#pragma once

#include <filesystem>
#include <optional>

#include "platform/key_protection.h"

// The master key in a file of its own that only the current user can read
// (mode 0600, created in a folder of mode 0700 when the folder is new). Used
// where no Secret Service answers.
// Thread: any thread; creation is safe against another process creating the
// same file at the same time (the first complete file wins).
namespace tarnwick::platform::linux_impl {

class FileKeyStore {
public:
    explicit FileKeyStore(std::filesystem::path key_file) : key_file_(std::move(key_file)) {}

    // The stored key, or nothing when the file is missing, unreadable,
    // damaged or not the current user's. Never throws.
    std::optional<MasterKey> load() const;

    // The stored key, after creating a new random one when there is no usable
    // file. Throws std::system_error when the folder or file cannot be written.
    MasterKey load_or_create() const;

private:
    std::filesystem::path key_file_;
};

}  // namespace tarnwick::platform::linux_impl
