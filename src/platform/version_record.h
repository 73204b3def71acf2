#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarnwick::platform {

// The version record of an executable file as the bytes of a Windows version
// resource (VS_VERSIONINFO): a Windows executable's own version resource, or
// on Linux the section the build embeds in the program's ELF file. nullopt
// when the file cannot be read or carries none. Any thread.
std::optional<std::string> read_version_record(const std::filesystem::path& file);

// The ELF section that holds the program's version record on Linux.
inline constexpr const char* VERSION_RECORD_SECTION = ".tarnwick_version";

}  // namespace tarnwick::platform
