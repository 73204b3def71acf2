#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace tarnwick {

// A SHA-256 digest fed piece by piece. One thread at a time.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const char* data, std::size_t size);
    // 64 lower-case hexadecimal digits; the digest cannot be fed afterwards.
    std::string hex();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The SHA-256 digest of a file's bytes as 64 lower-case hexadecimal digits.
// Throws std::system_error when the file cannot be read.
std::string file_hash(const std::filesystem::path& path);

}  // namespace tarnwick
