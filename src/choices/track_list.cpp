/*
 * Adds and removes tracks while keeping identifiers distinct, and builds the texts shown about the
 * list. Identifiers come from file names, with a number appended when the name is taken. The set
 * of used names is rebuilt from the tracks on each addition, so no separate record has to be kept
 * in step with removals.
 */
#include "choices/track_list.h"

#include <algorithm>
#include <functional>

#include "base/counted_text.h"

namespace tarnwick {

std::string track_base(const std::filesystem::path& path) {
    return path.filename().stem().string();
}

std::string free_identifier(const std::string& base, const std::set<std::string>& used) {
    if (!used.contains(base)) return base;
    // At most used.size() numbers can be taken, so this ends.
    for (std::size_t number = 2;; ++number) {
        std::string candidate = base + " " + std::to_string(number);
        if (!used.contains(candidate)) return candidate;
    }
}

void add_tracks(std::vector<Track>& tracks, const std::vector<std::filesystem::path>& paths) {
    std::set<std::string> used;
    for (const Track& track : tracks) used.insert(track.identifier);
    for (const auto& path : paths) {
        std::string identifier = free_identifier(track_base(path), used);
        // Recorded at once so that a later path in the same call sees it, and before the string is
        // moved into the track below.
        used.insert(identifier);
        Track track;
        track.path = path;
        track.identifier = std::move(identifier);
        tracks.push_back(std::move(track));
    }
}

void remove_tracks(std::vector<Track>& tracks, const std::vector<std::size_t>& rows) {
    std::vector<std::size_t> doomed(rows);
    std::sort(doomed.begin(), doomed.end(), std::greater<>());
    // unique drops only neighbouring repeats, so it relies on the sort: rows 1, 3, 1 become 3, 1.
    // A repeat left in would remove the track that moved up into the freed row.
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    // Highest row first, so that the rows still to go keep their positions.
    for (const std::size_t row : doomed) {
        // The size is tested afresh for each row, so rows past the end are skipped while the valid
        // ones are still removed.
        if (row < tracks.size()) tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(row));
    }
}

std::vector<std::string> track_rows(const std::vector<Track>& tracks) {
    std::vector<std::string> rows;
    rows.reserve(tracks.size());
    for (const Track& track : tracks) rows.push_back(track.display_name());
    return rows;
}

std::string tracks_ready_message(std::size_t count) {
    return counted(count, "track is", "tracks are") + " ready.";
}

std::string tracks_removed_message(std::size_t count) {
    return "Removed " + counted(count, "track", "tracks") + ".";
}

std::string tracks_selected_message(std::size_t selected) {
    return counted(selected, "track", "tracks") + " selected.";
}

}  // namespace tarnwick
