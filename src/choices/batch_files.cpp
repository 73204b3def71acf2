/*
 * Keeps a batch's file list free of duplicates, finds entries that have vanished from disk, drops
 * chosen rows and words the messages about the list. The caller owns the list and passes it in;
 * adding and removing change it in place, and nothing is kept here between calls. Row numbers
 * refer to the list as it stands at the call, so they go stale after a removal.
 */
#include "choices/batch_files.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>

#include "base/counted_text.h"

namespace tarnwick {

namespace {

// The result serves only as a comparison key; the list itself keeps each path with the letter case
// it was chosen in.
std::string folded(const std::filesystem::path& path) {
    std::string text = path.string();
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

std::size_t add_batch_files(std::vector<std::filesystem::path>& files,
                            const std::vector<std::filesystem::path>& chosen) {
    std::unordered_set<std::string> listed;
    listed.reserve(files.size() + chosen.size());
    for (const auto& file : files) listed.insert(folded(file));
    std::size_t added = 0;
    for (const auto& path : chosen) {
        // One insert both tests and records the key, so a path repeated within `chosen` is caught
        // just like one already listed.
        if (!listed.insert(folded(path)).second) continue;
        files.push_back(path);
        ++added;
    }
    return added;
}

std::vector<std::filesystem::path> missing_batch_files(const std::vector<std::filesystem::path>& files) {
    std::vector<std::filesystem::path> missing;
    for (const auto& file : files) {
        // With an error_code the check does not throw; a file whose status cannot be read counts
        // as missing.
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(file, ignored)) missing.push_back(file);
    }
    return missing;
}

std::size_t remove_batch_files(std::vector<std::filesystem::path>& files, const std::vector<long>& rows) {
    // Marking before moving keeps the row numbers valid and makes repeated rows harmless.
    std::vector<bool> doomed(files.size(), false);
    for (long row : rows) {
        if (row >= 0 && static_cast<std::size_t>(row) < files.size())
            doomed[static_cast<std::size_t>(row)] = true;
    }
    // One pass: the files that stay keep their order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!doomed[i]) files[kept++] = std::move(files[i]);
    }
    const std::size_t removed = files.size() - kept;
    files.resize(kept);
    return removed;
}

std::string batch_ready_message(std::size_t count) {
    return counted(count, "file is", "files are") + " ready for batch processing.";
}

std::string batch_removed_message(std::size_t removed, std::size_t remaining) {
    // The verb follows the remaining count alone: 0 gives "0 remain.", 1 gives "1 remains."
    return "Removed " + counted(removed, "batch file", "batch files") + ". " + std::to_string(remaining) +
           (remaining == 1 ? " remains." : " remain.");
}

std::string batch_upload_description(std::size_t count) {
    return counted(count, "batch file", "batch files") + ", each as a separate production";
}

std::string missing_batch_files_message(const std::vector<std::filesystem::path>& missing) {
    std::string names;
    for (const auto& file : missing) {
        if (!names.empty()) names += ", ";
        names += file.filename().string();
    }
    return "Remove or replace missing batch files: " + names + ".";
}

}  // namespace tarnwick
