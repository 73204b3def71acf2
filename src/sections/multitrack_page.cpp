#include "sections/multitrack_page.h"

namespace tarnwick {

MultitrackPage::MultitrackPage(wxWindow* parent, SectionHost& host)
    : Section(parent, host, SectionKind::multitrack) {
    presets_ = add_preset_area(PresetSection::multitrack, [this] { return output_.has_value(); });
}

wxWindow* MultitrackPage::shortcut_target(char letter) const {
    return preset_area_target(presets_, letter);
}

}  // namespace tarnwick
