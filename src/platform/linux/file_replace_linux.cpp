/*
 * Replaces a file's content through a temporary copy: the new bytes go to a new file beside the
 * target, are flushed to disk, and are then renamed over the target, so a reader finds either the
 * old content or the new. Links are resolved first, so the file they lead to is replaced and the
 * links themselves stay. Each failure is thrown as a FileError carrying the errno value, after the
 * temporary copy has been unlinked.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>

#include "platform/file_replace.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

[[noreturn]] void fail(int error, const std::string& action) {
    throw FileError(std::error_code(error, std::generic_category()), action);
}

// The file that writing to `file` really changes: the end of its chain of
// links (also when that end does not exist yet).
fs::path link_target(const fs::path& file) {
    fs::path current = file;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        // A path that does not exist is no link either, so a dangling chain ends here with the
        // name its last link gives.
        if (!fs::is_symlink(fs::symlink_status(current, error))) return current;
        const fs::path next = fs::read_symlink(current, error);
        if (error) fail(error.value(), "Could not read the link " + current.string());
        // A relative link counts from the folder that holds it: /a/b pointing to ../c becomes
        // /a/../c.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    // Links that form a loop would never end, so after 40 hops the chain is given up.
    fail(ELOOP, "Could not write " + file.string());
}

}  // namespace

// mkostemp's copies are "{file}.XXXXXX", six letters or digits.
bool is_replacement_copy(const fs::path& file, const fs::path& candidate) {
    const std::string name = candidate.filename().string();
    const std::string prefix = file.filename().string() + ".";
    // For notes.txt the prefix is "notes.txt." with 10 characters, so only names of 16 can match.
    // The length test also keeps the iterator below inside the name.
    if (candidate.parent_path() != file.parent_path() || name.size() != prefix.size() + 6 ||
        name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

void create_private_folders(const fs::path& folder) {
    std::error_code error;
    if (folder.empty() || fs::is_directory(folder, error)) return;
    const fs::path parent = folder.parent_path();
    // Parents come first, as mkdir makes one level only. The recursion stops at an empty path or
    // at the root, which is its own parent.
    if (!parent.empty() && parent != folder) create_private_folders(parent);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        fail(errno, "Could not create the folder " + folder.string());
    // EEXIST is accepted above because another process may have made the folder meanwhile, but a
    // plain file of that name gives the same error.
    if (!fs::is_directory(folder, error)) fail(ENOTDIR, "Could not create the folder " + folder.string());
}

void replace_file_content(const fs::path& requested, std::string_view content, bool keep_mode) {
    const fs::path file = link_target(requested);
    const std::string action = "Could not write " + file.string();
    struct stat old_info {};
    // Without an old file, or without keep_mode, the copy stays with mkostemp's 0600.
    const bool keep = keep_mode && ::stat(file.c_str(), &old_info) == 0;

    std::string temp = file.string() + ".XXXXXX";
    // The copy lies in the target's own folder because rename cannot cross file systems. mkostemp
    // writes the chosen name back into temp.
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) fail(errno, action);
    // The error comes in by value, since close and unlink may change errno.
    auto give_up = [&](int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        fail(error, action);
    };
    if (keep && ::fchmod(fd, old_info.st_mode & 07777) != 0) give_up(errno);

    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop moves on by what was really written.
        ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) give_up(errno);
        data += written;
        left -= static_cast<size_t>(written);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the name on an
    // incomplete file. The first error is the one reported.
    int error = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        fail(error, action);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        error = errno;
        ::unlink(temp.c_str());
        fail(error, action);
    }
}

}  // namespace tarnwick
