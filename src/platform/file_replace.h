#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tarnwick {

// A failure of a file or folder operation whose message is a whole sentence
// of the program's own with the operating system's reason, for example
// "Could not create the folder /x: Read-only file system.".
class FileError : public std::system_error {
public:
    FileError(std::error_code code, const std::string& action)
        : std::system_error(code), sentence_(action + ": " + code.message() + ".") {}
    const char* what() const noexcept override { return sentence_.c_str(); }

private:
    std::string sentence_;
};

// Creates `folder` and its missing parents. Folders made here are private to
// the user (mode 0700); existing ones are left as they are. Throws FileError.
void create_private_folders(const std::filesystem::path& folder);

// Replaces the content of `file` with `content`: written to a new file in the
// same folder and renamed over the old one, so a crash or a full disk never
// leaves a half-written file. A symbolic link is followed: its target is
// replaced and the link stays. The new file gets the old file's permissions
// when `keep_mode` is true and there was one, else mode 0600. The folder must
// exist. Throws FileError carrying the operating-system error.
// Thread: any; two writers of one file race, and the last rename wins.
void replace_file_content(const std::filesystem::path& file, std::string_view content,
                          bool keep_mode = false);

// Whether `candidate` is a copy that replace_file_content made beside `file`
// to rename over it: one left behind when its writer was killed first.
bool is_replacement_copy(const std::filesystem::path& file, const std::filesystem::path& candidate);

// Removes the copies replace_file_content left beside `file` that were last
// changed longer than `age` ago: a writer still at work renames its copy
// within moments. Only copies of `file` are touched, never another file of
// its folder; a copy that cannot be removed stays, since it only takes room.
// Gives how many went.
std::size_t remove_abandoned_copies(const std::filesystem::path& file,
                                    std::chrono::minutes age = std::chrono::minutes(10));

}  // namespace tarnwick
