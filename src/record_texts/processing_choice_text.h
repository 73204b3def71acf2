#pragma once

// What the processing settings dialog shows beside the values: the labels
// that follow other choices (the method-default entries follow the denoising
// method, the target entries the loudness unit) and the context help of each
// choice, which names what the selected preset holds.
// `preset_algorithms` is always the selected preset's `algorithms` object, or
// an empty object; it only ever changes texts, never the settings written.
// All functions are pure and safe on any thread.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "choices/processing_choices.h"
#include "service/preset_record.h"

namespace tarnwick {

// The `algorithms` object of `preset` (may be null), or an empty object when
// there is no preset or it holds no such object.
nlohmann::json preset_algorithms(const PresetRecord* preset);

// The unit of the target loudness entries: "dB RMS" for RMS, "LUFS" for
// program and dialog loudness, "(preset units)" otherwise. `measurement_entry`
// is the index selected in Loudness measurement; while it is the first entry
// the preset's own `loudnessmethod` decides.
std::string loudness_unit(std::size_t measurement_entry, const nlohmann::json& preset_algorithms);

// The labels the control `field` shows for `selection`, one per entry. Only the
// method-default entries of the three reduction amounts and the target entries
// differ from the table's labels.
std::vector<std::string> entry_labels(ProcessingField field, const ProcessingSelection& selection,
                                      const nlohmann::json& preset_algorithms);

// The Shift+F1 help of the control `field` for `selection`: the authored topic
// for the selected entry, with what the preset holds for an entry beginning
// with "Use preset", the denoising method beside the reduction controls, the
// loudness measurement beside the target, and a closing remark when another
// choice keeps this one from being applied.
std::string processing_choice_help(ProcessingField field, const ProcessingSelection& selection,
                                   const nlohmann::json& preset_algorithms);

}  // namespace tarnwick
