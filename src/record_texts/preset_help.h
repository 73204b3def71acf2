#pragma once

// The help of the preset selectors, built from the preset record selected at
// the moment the help is asked for. Only explicit, recognised values of the
// record are described: nothing is guessed from a missing value and nothing is
// read into the preset's name.
// All functions are pure, never throw for any record shape and are safe on
// any thread.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "service/preset_record.h"

namespace tarnwick {

// The whole help text of a preset selector. `selected_name` is the selector's
// current text (the caller passes "No selection" when it is empty); `preset`
// is the selected record, or null when nothing valid is selected (a
// default-constructed record counts as nothing too); `output_overridden` is
// true when the section's output settings request one specific format.
std::string preset_help(const std::string& selected_name, const PresetRecord* preset,
                        bool output_overridden = false);

// The saved sound settings of `preset`, one line each, or an empty string when
// its processing values are absent or describe nothing.
std::string preset_summary(const PresetRecord& preset);

// One description per distinct finished file of `output_files` (elements that
// are not JSON objects, and unknown formats, are skipped), separated by blank
// lines; an empty string when none is described. `shownotes` adds the
// summary-and-chapters sentence to transcripts.
std::string preset_output_summary(const std::vector<nlohmann::json>& output_files, bool shownotes = false);

}  // namespace tarnwick
