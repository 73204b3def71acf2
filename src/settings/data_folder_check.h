#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Whether the program's data folder takes files, asked once as it starts, so
// that a user whose settings cannot be kept hears it before losing any.
namespace tarnwick {

// The operating system's reason why no file can be made in `folder` (made
// first when missing), or nothing when one can. A file of the check's own is
// made and removed: only writing shows a read-only disk or a folder denied
// by rights that the permission bits do not tell.
std::optional<std::string> data_folder_problem(const std::filesystem::path& folder);

// The sentence said at start when `folder` takes no files, for `reason`.
std::string unsaved_data_message(const std::filesystem::path& folder, const std::string& reason);

}  // namespace tarnwick
