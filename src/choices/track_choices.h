#pragma once

// The choices of the track mix dialog and of the final-mix loudness dialog,
// and how they map to and from a track's mix fields and the final mix's
// AlgorithmSettings. The dialogs are thin loops over these tables.
// Immutable data and pure functions: safe on any thread.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "service/service_types.h"
#include "service/track.h"

namespace tarnwick {

// How a track sits in the mix; an empty string or no gain leaves it to the preset.
struct MixSettings {
    std::string role;
    std::string compressor;
    std::optional<int> gain;
    bool operator==(const MixSettings&) const = default;
};

// An entry of a choice and the value it stands for (empty for the entry that
// defers to the preset).
struct ValueEntry {
    std::string label;
    std::string value;
};

// "Role in mix" and "Compression", first entry deferring to the preset.
const std::vector<ValueEntry>& role_entries();
const std::vector<ValueEntry>& compression_entries();

inline constexpr int MIN_TRACK_GAIN = -30;
inline constexpr int MAX_TRACK_GAIN = 6;

// "Use preset gain", then "{value} dB" from MIN_TRACK_GAIN to MAX_TRACK_GAIN.
std::vector<std::string> gain_labels();

// The entry indices of Role in mix, Compression and Track gain, in that order.
using MixSelection = std::array<std::size_t, 3>;

// What the dialog shows for `track`: its role, the compression its own
// processing settings name (which win when sent) or else its mix compression,
// and its gain. A value no entry represents shows the first entry.
MixSelection mix_selection_for(const Track& track);

// The mix fields a selection stands for. Throws std::out_of_range for an
// index past its choice's last entry.
MixSettings mix_settings_for(const MixSelection& selection);

// The final mix's loudness: Loudness measurement and Target loudness indices.
struct FinalMixSelection {
    std::size_t measurement = 0;
    std::size_t target = 0;
    bool operator==(const FinalMixSelection&) const = default;
};

// "Use preset" and the three measurements, as in the processing dialog.
std::vector<std::string> final_measurement_labels();

// "Use preset", then "{value} {unit}" for -31 to -13.
std::vector<std::string> final_target_labels(const std::string& unit);

// The entries for a saved final mix; an unknown method or a target outside
// -31 to -13 shows "Use preset". Never throws.
FinalMixSelection final_mix_selection_for(const AlgorithmSettings& final_mix);

// `loudnessmethod` and `loudnesstarget` for the entries chosen, with
// `normloudness` true when either is written; an empty object when both defer
// to the preset. Throws std::out_of_range for an index past the last entry.
AlgorithmSettings final_mix_for(const FinalMixSelection& selection);

}  // namespace tarnwick
