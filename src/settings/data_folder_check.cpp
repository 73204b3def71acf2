/*
 * Tests a folder by making it if needed, then creating and removing an empty file in it, and words
 * the warning for a folder that fails. The first step that fails ends the test and supplies the
 * reason, which the warning joins to the folder's path.
 */
#include "settings/data_folder_check.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "platform/file_open.h"
#include "platform/file_replace.h"

namespace tarnwick {

std::optional<std::string> data_folder_problem(const std::filesystem::path& folder) {
    try {
        create_private_folders(folder);
    } catch (const FileError& error) {
        return error.code().message();
    }
    // A random name, so two copies starting at once never share one.
    std::random_device random;
    const std::filesystem::path probe =
        folder / (".write-check-" + std::to_string(random()) + std::to_string(random()));
    // The "x" makes the open fail instead of emptying a file that already has this name.
    std::FILE* file = platform::open_file(probe, "wbx");
    if (file == nullptr) return std::generic_category().message(errno);
    std::fclose(file);
    std::error_code ignored;
    // A probe that cannot be removed is no problem to report: the folder has already taken a file.
    std::filesystem::remove(probe, ignored);
    return std::nullopt;
}

std::string unsaved_data_message(const std::filesystem::path& folder, const std::string& reason) {
    return "Nothing can be saved in Tarnwick's data folder " + folder.string() + ": " + reason +
           ". Changed settings, a new API key and the record of unfinished productions will not be "
           "kept.";
}

}  // namespace tarnwick
