#pragma once

// How one dialog edits several tracks at once. With one track selected, OK
// writes everything the dialog shows. With several, the dialog shows the
// first selected track, and only the controls the user changed are applied
// to every selected track; untouched controls keep each track's own setting.
// A track's compression lives in one place after each edit: the mix dialog
// moves it into the mix field, the processing dialog into `algorithms`.
// Pure functions on plain values; any thread.

#include <cstddef>
#include <string>
#include <vector>

#include "choices/processing_choices.h"
#include "choices/track_choices.h"
#include "service/track.h"

namespace tarnwick {

// Which of the mix dialog's three choices the user changed (a choice changed
// and set back counts as unchanged).
struct MixChanges {
    bool role = false;
    bool compressor = false;
    bool gain = false;
};

// The choices whose index at closing differs from the index at opening.
MixChanges mix_changes(const MixSelection& opened, const MixSelection& closing);

// Applies an accepted mix dialog to the tracks at `rows` (rows past the end
// are ignored). A written compressor also leaves the track's `algorithms`.
void apply_mix_settings(std::vector<Track>& tracks, const std::vector<std::size_t>& rows,
                        const MixSettings& chosen, const MixChanges& changed);

// The processing settings the processing dialog starts from for `track`: its
// own settings, with its mix compression added when they name none.
AlgorithmSettings processing_copy(const Track& track);

// Applies an accepted processing dialog, given the selection it opened on
// (the first selected track's copy) and the one it was accepted with, to the
// tracks at `rows`. Every such track loses its mix compression.
void apply_track_processing(std::vector<Track>& tracks, const std::vector<std::size_t>& rows,
                            const ProcessingSelection& opened, const ProcessingSelection& accepted);

// The messages of the Multitrack page around these edits.
inline constexpr const char* SELECT_TRACKS_FIRST = "Select one or more tracks with Control+Space first.";
inline constexpr const char* SELECT_TRACKS_FOR_PROCESSING =
    "Select one or more tracks with Control+Space before changing processing settings.";
inline constexpr const char* FINAL_MIX_SAVED = "Final mix and output choices saved for this session.";
inline constexpr const char* FINAL_MIX_LOUDNESS_SAVED =
    "Final mix loudness saved for this session. The output settings were not changed.";
std::string mix_settings_applied(std::size_t count);      // "Applied mix settings to 2 tracks."
std::string processing_choices_saved(std::size_t count);  // "Saved processing choices for {count} tracks."

}  // namespace tarnwick
