/*
 * Offers a loudness measurement and a target as two choices, and turns them into settings only
 * when the dialog ends with wxID_OK. The constructor selects the entries that stand for the given
 * settings, and values() builds the result from selection(). Both choices are read by position, so
 * the measurement can change the unit in the target labels without changing which target is meant.
 */
#include "dialogs/final_mix_dialog.h"

#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "record_texts/processing_choice_text.h"
#include "ui/dialog_focus.h"
#include "ui/labeled_choice.h"
#include "ui/naming.h"
#include "ui/prompts.h"
#include "ui/wx_text.h"

namespace tarnwick {

FinalMixDialog::FinalMixDialog(wxWindow* parent, const AlgorithmSettings& final_mix,
                               const PresetRecord* preset, Prompts& prompts)
    : wxDialog(parent, wxID_ANY, "Final mix loudness", wxDefaultPosition, wxSize(520, 340),
               wxDEFAULT_DIALOG_STYLE & ~wxRESIZE_BORDER),
      prompts_(prompts),
      preset_(preset_algorithms(preset)) {
    present_as_dialog(this);
    auto* panel = new wxPanel(this);
    panel->SetName(wxString());
    auto* column = new wxBoxSizer(wxVERTICAL);

    const FinalMixSelection shown = final_mix_selection_for(final_mix);
    measurement_choice = labeled_choice(panel, column, FINAL_MIX_MEASUREMENT, final_measurement_labels());
    set_choice_help(measurement_choice);
    measurement_choice->SetSelection(static_cast<int>(shown.measurement));
    // Built with the unit of program loudness; relabelled below before it is shown.
    target_choice = labeled_choice(panel, column, FINAL_MIX_TARGET, final_target_labels("LUFS"));
    set_choice_help(target_choice);
    target_choice->SetSelection(static_cast<int>(shown.target));

    column->AddStretchSpacer();
    column->Add(dialog_buttons(this, panel), 0, wxEXPAND | wxALL, 8);
    panel->SetSizer(column);
    focus_when_shown(this, measurement_choice);

    measurement_choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { on_measurement_changed(); });
    // Setting a selection from code sends no wxEVT_CHOICE, so the first relabelling is called
    // directly. It reads both choices and preset_, which must be ready by now.
    on_measurement_changed();
}

std::optional<AlgorithmSettings> FinalMixDialog::values() {
    if (prompts_.show_modal(*this) != wxID_OK) return std::nullopt;
    return final_mix_for(selection());
}

FinalMixSelection FinalMixDialog::selection() const {
    return {selected_index(measurement_choice), selected_index(target_choice)};
}

void FinalMixDialog::on_measurement_changed() {
    const std::size_t selected = selected_index(target_choice);
    const auto labels = final_target_labels(loudness_unit(selected_index(measurement_choice), preset_));
    // Entries are rewritten in place, and only where the text differs, so a measurement with the
    // same unit leaves them untouched. The loop stops at the shorter of the new labels and the
    // existing entries.
    for (unsigned entry = 0; entry < labels.size() && entry < target_choice->GetCount(); ++entry) {
        const wxString label = wx(labels[entry]);
        if (target_choice->GetString(entry) != label) target_choice->SetString(entry, label);
    }
    // Some toolkits drop the selection when the selected entry's text changes.
    target_choice->SetSelection(static_cast<int>(selected));
}

}  // namespace tarnwick
