#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "updates/version_resource.h"

namespace tarnwick {

// The executable's version record disagrees with the program, or cannot be
// read. The message names what does not match.
class VersionCheckError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The record the build embeds: file and product version from `version`, the
// UK and US English translations, and in each string table the name,
// version and "Tarnwick.exe" as the original file name.
VersionRecordContent program_version_record(const std::string& version, const std::string& name);

// Checks, stopping at the first mismatch: the fixed file and product
// versions, both English translations, then for every listed translation
// FileDescription, ProductName, FileVersion, ProductVersion and
// OriginalFilename. Throws VersionCheckError.
void verify_version_record(const VersionResource& record, const std::string& version,
                           const std::string& name);

// Reads the executable's version record from the file and checks it against
// the running program's APP_VERSION and APP_NAME. Throws VersionCheckError.
void verify_executable_version(const std::filesystem::path& executable);

}  // namespace tarnwick
