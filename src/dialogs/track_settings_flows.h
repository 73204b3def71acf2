#pragma once

// The Multitrack page's three settings actions without the page: each opens
// its dialogs for one opening, applies what the user accepted to the
// section's state and gives back the message to report. Cancelling any
// dialog or stage leaves everything as it was and gives nothing. The page
// checks that rows are selected first (SELECT_TRACKS_FIRST and
// SELECT_TRACKS_FOR_PROCESSING in choices/track_edits.h), then rebuilds
// its list and reports the message. GUI thread only.

#include <optional>
#include <string>
#include <vector>

#include "service/preset_record.h"
#include "service/service_types.h"
#include "service/track.h"

class wxWindow;

namespace tarnwick {

class Prompts;

// Role, compression and gain of the tracks at `rows` (selected_indices of the
// track list; rows outside `tracks` are ignored) through TrackSettingsDialog.
// "Applied mix settings to {count} tracks." when accepted.
std::optional<std::string> edit_mix_settings(wxWindow* parent, std::vector<Track>& tracks,
                                             const std::vector<long>& rows, Prompts& prompts);

// The processing settings of the tracks at `rows` through the processing
// dialog, without a preset. "Saved processing choices for {count} tracks."
// when accepted.
std::optional<std::string> edit_track_processing(wxWindow* parent, std::vector<Track>& tracks,
                                                 const std::vector<long>& rows, Prompts& prompts);

// "Final mix loudness", then, after its OK, "Final mix output settings".
// `final_mix` is replaced whole when the first is accepted, `final_output`
// when the second is too; `preset` is the chosen multitrack preset (may be
// null). "Final mix and output choices saved for this session." when both
// are accepted; FINAL_MIX_LOUDNESS_SAVED when only the first is.
std::optional<std::string> edit_final_mix(wxWindow* parent, AlgorithmSettings& final_mix,
                                          OutputSpec& final_output, const PresetRecord* preset,
                                          Prompts& prompts);

}  // namespace tarnwick
