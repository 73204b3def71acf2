#pragma once

// The Batch section: separate recordings that share one set of choices. For
// now it holds its preset area only. GUI thread only.

#include <nlohmann/json.hpp>
#include <optional>

#include "sections/preset_area.h"
#include "sections/section.h"

namespace tarnwick {

// The second page of the main window. Owned by the notebook; `host` outlives it.
class BatchPage : public Section {
public:
    BatchPage(wxWindow* parent, SectionHost& host);

    wxWindow* shortcut_target(char letter) const override;
    PresetChoice* preset_choice() const override { return presets_.choice; }

private:
    PresetArea presets_;
    // Output override; empty uses the preset's output files.
    std::optional<nlohmann::json> output_;
};

}  // namespace tarnwick
