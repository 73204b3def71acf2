/*
 * Scans the folder of a file, without descending into subfolders, and deletes stale leftovers of
 * interrupted replacements.
 */
#include "platform/file_replace.h"

namespace tarnwick {

std::size_t remove_abandoned_copies(const std::filesystem::path& file, std::chrono::minutes age) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entries(file.parent_path(), error);
    if (error) return 0;
    const auto now = fs::file_time_type::clock::now();
    std::size_t removed = 0;
    for (const fs::directory_entry& entry : entries) {
        if (!is_replacement_copy(file, entry.path()) || !entry.is_regular_file(error)) continue;
        const auto changed = entry.last_write_time(error);
        // With an `age` of 10 minutes, a copy changed 9 minutes ago stays and one of exactly 10
        // goes; an unreadable time keeps it.
        if (error || now - changed < age) continue;
        if (fs::remove(entry.path(), error)) ++removed;
    }
    return removed;
}

}  // namespace tarnwick
