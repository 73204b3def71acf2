#pragma once

// The choices of the processing settings dialog and how they map to and from
// AlgorithmSettings. A dialog is a thin loop over this table: one choice
// control per ProcessingChoice in FIELDS order, its entries from
// entry_labels (processing_choice_help.h), its result from settings_for and
// its initial state from selection_for.
// Everything here is immutable data or a pure function: safe on any thread.

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "service/service_types.h"

namespace tarnwick {

// The twelve controls, in the dialog's order; the names callers use to record
// and compare selections.
inline constexpr std::array<std::string_view, 12> FIELDS = {
    "method",   "noise_amount", "reverb",        "breath",          "hum",   "filtering", "leveler",
    "strength", "compressor",   "normalization", "loudness_method", "target"};

// Positions in FIELDS, for code that needs one particular control.
enum class ProcessingField : std::size_t {
    METHOD,
    NOISE_AMOUNT,
    REVERB,
    BREATH,
    HUM,
    FILTERING,
    LEVELER,
    STRENGTH,
    COMPRESSOR,
    NORMALIZATION,
    LOUDNESS_METHOD,
    TARGET,
};

// The selected entry index of every control, in FIELDS order. All zeros (every
// choice on its first entry, deferring to the preset) overrides nothing.
using ProcessingSelection = std::array<std::size_t, FIELDS.size()>;

// One entry of a choice.
struct ProcessingEntry {
    std::string label;  // as first built: "Method default" and "{value} LUFS" are relabelled later
    // The key whose saved value identifies this entry when settings are shown
    // again; empty for the first entry, which defers to the preset.
    std::string key;
    // Every key and value that choosing this entry writes: its own value and,
    // for a dependent value, its parent treatment switched on. An empty object
    // for the first entry.
    nlohmann::json writes;
};

// One choice control.
struct ProcessingChoice {
    std::string_view field;  // its FIELDS name
    std::string label;       // accessible name, window name and help-topic key
    std::vector<ProcessingEntry> entries;
};

// The twelve choices in FIELDS order. Built on first use; lives for the process.
const std::vector<ProcessingChoice>& processing_choices();

// The choice at `field`.
const ProcessingChoice& processing_choice(ProcessingField field);

// The AlgorithmSettings the selection stands for. Every entry's writes are
// merged in FIELDS order; then an explicit "Off" or "Disabled" (an entry that
// writes a treatment switch as false) wins over every dependent value that
// switched that treatment on, while the dependent values themselves stay.
// Throws std::out_of_range when an index is past its choice's last entry.
AlgorithmSettings settings_for(const ProcessingSelection& selection);

// The entries that stand for saved `settings`. A value that no entry
// represents, and anything but a JSON object, shows the first entry. An
// explicit switch-off ("Off", "Disabled", "Disable filtering") is shown in
// preference to a method saved beside it. settings_for(selection_for(s))
// rebuilds whatever settings_for wrote. Never throws.
ProcessingSelection selection_for(const AlgorithmSettings& settings);

// Several tracks edited in one dialog: the controls whose index in `current`
// differs from `opened` (the indices shown when the dialog opened) are applied
// to the entries that stand for the track's own settings; every other control
// keeps the track's value. Throws std::out_of_range as settings_for does.
AlgorithmSettings apply_changed_to(const AlgorithmSettings& track_settings, const ProcessingSelection& opened,
                                   const ProcessingSelection& current);

// Accepting with Studio Voice Beta chosen must be confirmed first; "No"
// discards the whole opening as Cancel does.
inline constexpr std::string_view STUDIO_VOICE_TITLE = "Confirm Studio Voice Beta";
inline constexpr std::string_view STUDIO_VOICE_QUESTION =
    "Studio Voice Beta can substantially alter or distort voices. Continue with Studio Voice Beta?";

// True when the selection's voice filter is Studio Voice Beta.
bool needs_studio_voice_confirmation(const ProcessingSelection& selection);

}  // namespace tarnwick
