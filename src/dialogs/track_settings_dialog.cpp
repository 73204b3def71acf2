/*
 * Shows three choices for the mix of the selected tracks, set from the first of them, and reports
 * them as indices through selection() or as settings through values(). The order role,
 * compression, gain is fixed: the constructor unpacks its starting indices by position and
 * selection() returns them in the same order. A caller can compare selection() before and after
 * values() to learn which choices the user changed.
 */
#include "dialogs/track_settings_dialog.h"

#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "base/counted_text.h"
#include "ui/dialog_focus.h"
#include "ui/labeled_choice.h"
#include "ui/naming.h"
#include "ui/prompts.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

std::vector<std::string> labels_of(const std::vector<ValueEntry>& entries) {
    std::vector<std::string> labels;
    for (const ValueEntry& entry : entries) labels.push_back(entry.label);
    return labels;
}

// Adds a labelled choice with its help and starting entry. `selected` must be an index into
// `entries`; it is passed on as it is.
wxChoice* helped_choice(wxWindow* parent, wxSizer* sizer, const std::string& label,
                        const std::vector<std::string>& entries, std::size_t selected) {
    wxChoice* choice = labeled_choice(parent, sizer, label, entries);
    set_choice_help(choice);
    choice->SetSelection(static_cast<int>(selected));
    return choice;
}

}  // namespace

TrackSettingsDialog::TrackSettingsDialog(wxWindow* parent, std::size_t selected_count, const Track& first,
                                         Prompts& prompts)
    : wxDialog(parent, wxID_ANY,
               wx("Mix settings for " + counted(selected_count, "selected track", "selected tracks")),
               wxDefaultPosition, wxSize(540, 360), wxDEFAULT_DIALOG_STYLE & ~wxRESIZE_BORDER),
      prompts_(prompts) {
    present_as_dialog(this);
    auto* panel = new wxPanel(this);
    panel->SetName(wxString());
    auto* column = new wxBoxSizer(wxVERTICAL);

    // Only positions are carried, so each entry list below must be in the order that
    // mix_selection_for() counts in.
    const MixSelection shown = mix_selection_for(first);
    role_choice = helped_choice(panel, column, ROLE_IN_MIX, labels_of(role_entries()), shown[0]);
    compression_choice =
        helped_choice(panel, column, COMPRESSION, labels_of(compression_entries()), shown[1]);
    gain_choice = helped_choice(panel, column, TRACK_GAIN, gain_labels(), shown[2]);

    column->AddStretchSpacer();
    column->Add(dialog_buttons(this, panel), 0, wxEXPAND | wxALL, 8);
    panel->SetSizer(column);
    focus_when_shown(this, role_choice);
}

std::optional<MixSettings> TrackSettingsDialog::values() {
    if (prompts_.show_modal(*this) != wxID_OK) return std::nullopt;
    // The controls keep their state after the modal loop ends, so selection() can still be called
    // once this has returned.
    return mix_settings_for(selection());
}

MixSelection TrackSettingsDialog::selection() const {
    return {selected_index(role_choice), selected_index(compression_choice), selected_index(gain_choice)};
}

}  // namespace tarnwick
