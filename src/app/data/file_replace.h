#pragma once

#include <filesystem>
#include <string_view>

namespace tarnwick {

// Replaces the content of `file` with `content`: written to a new file in the
// same folder (mode 0600) and renamed over the old one, so a crash or a full
// disk never leaves a half-written file. The folder must exist.
// Throws std::system_error carrying the operating-system error.
// Thread: any; two writers of one file race, and the last rename wins.
void replace_file_content(const std::filesystem::path& file, std::string_view content);

}  // namespace tarnwick
