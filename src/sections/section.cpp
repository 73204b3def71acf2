/*
 * Gives the pages their common parts: a scrolling column, the preset area with its actions,
 * buttons, dialog round trips, refusals and shortcuts. A derived page appends its controls to the
 * column in its constructor and calls set_shortcuts once they exist.
 */
#include "sections/section.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "dialogs/output_dialog.h"
#include "dialogs/processing_dialog.h"
#include "sections/preset_actions.h"
#include "sections/preset_area.h"
#include "ui/naming.h"
#include "ui/section_host.h"
#include "ui/wx_text.h"

namespace tarnwick {

std::string section_caption(SectionKind kind) {
    switch (kind) {
        case SectionKind::singletrack:
            return "Singletrack";
        case SectionKind::batch:
            return "Batch";
        case SectionKind::multitrack:
            return "Multitrack";
        case SectionKind::history:
            return "History";
    }
    return "Singletrack";
}

Section::Section(wxWindow* parent, SectionHost& host, SectionKind kind)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL),
      host_(host),
      kind_(kind) {
    SetName(wxString());
    // A horizontal rate of 0 turns sideways scrolling off; the vertical step is 10 pixels.
    SetScrollRate(0, 10);
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

// Defined here because the header only forward-declares PresetActions, and the unique_ptr needs
// the complete type to delete it.
Section::~Section() = default;

PresetArea Section::add_preset_area(PresetSection section, std::function<TabSettings()> settings) {
    // The qualified name is needed because this member hides the free function. The lambda copies
    // `settings`, which leaves the original intact for the move into PresetActions below.
    PresetArea area = tarnwick::add_preset_area(this, GetSizer(), section,
                                                [settings] { return settings().output.has_value(); });
    area.refresh->Bind(wxEVT_BUTTON, [this, section](wxCommandEvent&) { host_.load_all_presets(section); });
    preset_actions_ = std::make_unique<PresetActions>(host_, area, section, std::move(settings));
    return area;
}

wxButton* Section::add_button(const std::string& label) {
    auto* button = name(new wxButton(this, wxID_ANY, wx(label)), label);
    GetSizer()->Add(button, 0, wxEXPAND | wxALL, 5);
    return button;
}

bool Section::edit_processing(const std::string& title, const std::optional<PresetRecord>& preset,
                              AlgorithmSettings& algorithms) {
    std::optional<AlgorithmSettings> settings;
    {
        ProcessingDialog dialog(&host().window(), title, algorithms, preset ? &*preset : nullptr,
                                host().prompts());
        settings = dialog.values();
    }
    if (!settings) return false;
    algorithms = *settings;
    return true;
}

bool Section::edit_output(const std::string& title, OutputSpec& output) {
    std::optional<OutputChoice> choice;
    {
        OutputDialog dialog(&host().window(), output, host().prompts(), title);
        choice = dialog.values();
    }
    // Two levels of "empty" meet here: no choice means cancelled, whereas a choice with an empty
    // spec is an accepted return to the preset's outputs.
    if (!choice) return false;
    output = choice->spec;
    return true;
}

void Section::refuse(const std::string& message, wxWindow* control) const {
    host_.set_status(message, true);
    control->SetFocus();
}

void Section::set_shortcuts(std::initializer_list<char> letters) {
    // 'B' becomes "Alt+B". The lookup is virtual, so this must not run from the Section
    // constructor, where the derived override is not yet in effect.
    for (char letter : letters) set_control_shortcut(shortcut_target(letter), std::string("Alt+") + letter);
}

}  // namespace tarnwick
