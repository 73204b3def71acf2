#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "updates/version_numbers.h"

namespace tarnwick {

// A damaged or truncated version record.
class VersionRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One (language, code page) pair of a version record's translation table.
struct Translation {
    std::uint16_t language = 0;
    std::uint16_t code_page = 0;
    bool operator==(const Translation&) const = default;
    // The string block's name: language and code page as four lower-case
    // hexadecimal digits each ("080904b0").
    std::string block_name() const;
};

inline constexpr Translation ENGLISH_UK{0x0809, 1200};
inline constexpr Translation ENGLISH_US{0x0409, 1200};

// What a version record holds, in the order it is written.
struct VersionRecordContent {
    VersionNumbers file_version{};
    VersionNumbers product_version{};
    std::vector<Translation> translations;
    // String tables in order; each is its block name and its (key, value) pairs.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> string_tables;
};

// The bytes of a Windows version resource (VS_VERSIONINFO with its fixed
// part, StringFileInfo and VarFileInfo\Translation), strings in UTF-16LE.
std::string build_version_resource(const VersionRecordContent& content);

// A portable reader of the Windows version-resource format. Reads every
// block once, checking each length against its parent; bytes after the root
// block are ignored. Throws VersionRecordError for anything malformed.
class VersionResource {
public:
    explicit VersionResource(const std::string& bytes);

    VersionNumbers file_version() const { return file_version_; }
    VersionNumbers product_version() const { return product_version_; }
    // \VarFileInfo\Translation, in the record's order; empty when absent.
    const std::vector<Translation>& translations() const { return translations_; }
    // \StringFileInfo\{block}\{key}, without its terminating NUL; nullopt when absent.
    std::optional<std::string> string_value(const std::string& block, const std::string& key) const;

private:
    VersionNumbers file_version_{};
    VersionNumbers product_version_{};
    std::vector<Translation> translations_;
    std::map<std::string, std::map<std::string, std::string>> strings_;
};

}  // namespace tarnwick
