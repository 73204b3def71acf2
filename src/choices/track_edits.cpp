/*
 * Writes accepted dialog choices back into the selected tracks, and decides per control whether a
 * track takes the dialog's value or keeps its own. A track can hold its compression in the mix
 * field or in its processing settings, so each edit that writes one place clears the other.
 * Callers pass the selection recorded at opening along with the closing one, as the difference
 * between them drives group edits.
 */
#include "choices/track_edits.h"

#include "base/counted_text.h"

namespace tarnwick {

namespace {

void drop_compressor(AlgorithmSettings& settings) {
    if (settings.is_object()) settings.erase("compressor");
}

}  // namespace

MixChanges mix_changes(const MixSelection& opened, const MixSelection& closing) {
    return {opened[0] != closing[0], opened[1] != closing[1], opened[2] != closing[2]};
}

void apply_mix_settings(std::vector<Track>& tracks, const std::vector<std::size_t>& rows,
                        const MixSettings& chosen, const MixChanges& changed) {
    // A single track takes all three values, so `changed` matters only for other row counts.
    const bool everything = rows.size() == 1;
    for (const std::size_t row : rows) {
        if (row >= tracks.size()) continue;
        Track& track = tracks[row];
        if (everything || changed.role) track.role = chosen.role;
        if (everything || changed.compressor) {
            track.compressor = chosen.compressor;
            // mix_selection_for prefers the compressor in `algorithms`, so one left there would
            // hide the value just written, including a return to the preset.
            drop_compressor(track.algorithms);
        }
        if (everything || changed.gain) track.gain = chosen.gain;
    }
}

AlgorithmSettings processing_copy(const Track& track) {
    AlgorithmSettings copy = track.algorithms.is_object() ? track.algorithms : AlgorithmSettings::object();
    // A compressor already in the settings is kept, the same precedence that mix_selection_for
    // shows.
    if (!track.compressor.empty() && !copy.contains("compressor")) copy["compressor"] = track.compressor;
    return copy;
}

void apply_track_processing(std::vector<Track>& tracks, const std::vector<std::size_t>& rows,
                            const ProcessingSelection& opened, const ProcessingSelection& accepted) {
    const bool group = rows.size() >= 2;
    for (const std::size_t row : rows) {
        if (row >= tracks.size()) continue;
        Track& track = tracks[row];
        // One track gets a whole new settings object built from the selection. In a group, each
        // track starts from its own copy, so a control left alone keeps that track's value.
        track.algorithms =
            group ? apply_changed_to(processing_copy(track), opened, accepted) : settings_for(accepted);
        // Must come after processing_copy, which still reads this field to carry the mix
        // compression over into the group result.
        track.compressor.clear();
    }
}

std::string mix_settings_applied(std::size_t count) {
    return "Applied mix settings to " + counted(count, "track", "tracks") + ".";
}

std::string processing_choices_saved(std::size_t count) {
    return "Saved processing choices for " + counted(count, "track", "tracks") + ".";
}

}  // namespace tarnwick
