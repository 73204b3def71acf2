#pragma once

// The Multitrack section: separate tracks mixed into one programme. For
// now it holds its preset area only. GUI thread only.

#include <nlohmann/json.hpp>
#include <optional>

#include "sections/preset_area.h"
#include "sections/section.h"

namespace tarnwick {

// The third page of the main window. Owned by the notebook; `host` outlives it.
class MultitrackPage : public Section {
public:
    MultitrackPage(wxWindow* parent, SectionHost& host);

    wxWindow* shortcut_target(char letter) const override;
    PresetChoice* preset_choice() const override { return presets_.choice; }

private:
    PresetArea presets_;
    // Output override; empty uses the preset's output files.
    std::optional<nlohmann::json> output_;
};

}  // namespace tarnwick
