#pragma once

#include <map>
#include <string>

#include "choices/processing_choices.h"

namespace tarnwick::testing {

// Field name to entry label, e.g. {{"method", "Off"}, {"reverb", "6 dB"}};
// fields not named stay on their first entry.
using Choices = std::map<std::string, std::string>;

// The selection that picks the entries labelled as in `choices` (labels as the
// table first builds them). Fails the current test for an unknown name or label.
ProcessingSelection select(const Choices& choices);

// The table labels a selection shows, for readable failure output; fields on
// their first entry are left out.
Choices describe(const ProcessingSelection& selection);

}  // namespace tarnwick::testing
