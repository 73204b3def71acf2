#pragma once

// The Multitrack section's track list without its window: identifiers that
// stay unique while tracks come and go, and the rows the list shows.
// Pure functions on plain values; any thread.

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "service/track.h"

namespace tarnwick {

// The file name without its last extension: "voice" for "/rec/voice.take.wav"
// gives "voice.take".
std::string track_base(const std::filesystem::path& path);

// `base` when no track uses it, otherwise "{base} 2", "{base} 3" and so on,
// the first that is free.
std::string free_identifier(const std::string& base, const std::set<std::string>& used);

// Appends one track per path, in order, each with a free identifier and no
// settings of its own. The same file may be added twice; each addition is a
// track of its own.
void add_tracks(std::vector<Track>& tracks, const std::vector<std::filesystem::path>& paths);

// Removes the tracks at `rows` (any order, duplicates and rows past the end
// ignored). The others keep their identifiers; a freed one can be given again.
void remove_tracks(std::vector<Track>& tracks, const std::vector<std::size_t>& rows);

// The display text of every track, in list order: one row each.
std::vector<std::string> track_rows(const std::vector<Track>& tracks);

// The Multitrack page's messages about its list: "3 tracks are ready.",
// "Removed 2 tracks.", and, when the number of selected rows has changed,
// "2 tracks selected." (the screen reader reads the row itself).
std::string tracks_ready_message(std::size_t count);
std::string tracks_removed_message(std::size_t count);
std::string tracks_selected_message(std::size_t selected);

}  // namespace tarnwick
