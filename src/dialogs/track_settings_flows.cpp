/*
 * Runs the settings windows and writes what they return into the caller's tracks or final mix. The
 * two track flows share their steps: reduce the rows to track indices, open the dialog on the
 * first of them, note its selection, show it, then apply the choices using the selections from
 * before and after. Each flow returns a status text once something was accepted, and nothing when
 * its first window is cancelled, which leaves the caller's data as it was.
 */
#include "dialogs/track_settings_flows.h"

#include "base/counted_text.h"
#include "choices/track_edits.h"
#include "dialogs/final_mix_dialog.h"
#include "dialogs/group_edit.h"
#include "dialogs/output_dialog.h"
#include "dialogs/processing_dialog.h"
#include "dialogs/track_settings_dialog.h"

namespace tarnwick {

namespace {

// The rows that name a track, in the list's order.
std::vector<std::size_t> track_rows_of(const std::vector<long>& rows, const std::vector<Track>& tracks) {
    std::vector<std::size_t> valid;
    for (const long row : rows) {
        // The sign is tested before the cast, since -1 would become a huge index. With 3 tracks,
        // the rows -1, 0, 2 and 3 give 0 and 2.
        if (row >= 0 && static_cast<std::size_t>(row) < tracks.size())
            valid.push_back(static_cast<std::size_t>(row));
    }
    return valid;
}

}  // namespace

std::optional<std::string> edit_mix_settings(wxWindow* parent, std::vector<Track>& tracks,
                                             const std::vector<long>& rows, Prompts& prompts) {
    // These indices are used again after the window closes, so `tracks` must not shrink while it
    // is open.
    const auto selected = track_rows_of(rows, tracks);
    // front() below needs at least one index.
    if (selected.empty()) return std::nullopt;
    TrackSettingsDialog dialog(parent, selected.size(), tracks[selected.front()], prompts);
    // Must be read before the window is shown; read after values(), it would equal the final
    // selection and no change would be seen.
    const MixSelection opened = dialog.selection();
    _describe_group_edit(&dialog, selected, {ROLE_IN_MIX, COMPRESSION, TRACK_GAIN});
    const auto chosen = dialog.values();
    if (!chosen) return std::nullopt;
    apply_mix_settings(tracks, selected, *chosen, mix_changes(opened, dialog.selection()));
    return mix_settings_applied(selected.size());
}

std::optional<std::string> edit_track_processing(wxWindow* parent, std::vector<Track>& tracks,
                                                 const std::vector<long>& rows, Prompts& prompts) {
    const auto selected = track_rows_of(rows, tracks);
    if (selected.empty()) return std::nullopt;
    const std::string title =
        "Processing settings for " + counted(selected.size(), "selected track", "selected tracks");
    ProcessingDialog dialog(parent, title, processing_copy(tracks[selected.front()]), nullptr, prompts);
    // Read back from the controls, not worked out from the track, so a stored value that no entry
    // represents is compared as the entry actually shown.
    const ProcessingSelection opened = dialog.selection();
    std::vector<std::string> names;
    for (const ProcessingChoice& choice : processing_choices()) names.push_back(choice.label);
    _describe_group_edit(&dialog, selected, names);
    // Nothing also when the user declined the Studio Voice confirmation.
    if (!dialog.values()) return std::nullopt;
    // The settings returned by values() serve only as the sign of acceptance; what is applied
    // comes from the two sets of indices.
    apply_track_processing(tracks, selected, opened, dialog.selection());
    return processing_choices_saved(selected.size());
}

std::optional<std::string> edit_final_mix(wxWindow* parent, AlgorithmSettings& final_mix,
                                          OutputSpec& final_output, const PresetRecord* preset,
                                          Prompts& prompts) {
    // Holds the accepted loudness until the second window has closed. The inner block destroys the
    // first window before the second is built.
    std::optional<AlgorithmSettings> pending;
    {
        FinalMixDialog loudness(parent, final_mix, preset, prompts);
        pending = loudness.values();
    }
    if (!pending) return std::nullopt;
    OutputDialog output(parent, final_output, prompts, "Final mix output settings");
    const auto chosen = output.values();
    final_mix = std::move(*pending);
    // Escape on the second window leaves the output alone, not the loudness
    // the user has just accepted.
    if (!chosen) return std::string(FINAL_MIX_LOUDNESS_SAVED);
    final_output = chosen->spec;
    return std::string(FINAL_MIX_SAVED);
}

}  // namespace tarnwick
