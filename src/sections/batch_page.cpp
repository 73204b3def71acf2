#include "sections/batch_page.h"

namespace tarnwick {

BatchPage::BatchPage(wxWindow* parent, SectionHost& host) : Section(parent, host, SectionKind::batch) {
    presets_ = add_preset_area(PresetSection::batch, [this] { return output_.has_value(); });
}

wxWindow* BatchPage::shortcut_target(char letter) const {
    return preset_area_target(presets_, letter);
}

}  // namespace tarnwick
