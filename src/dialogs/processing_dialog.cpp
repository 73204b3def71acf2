/*
 * Shows one choice per row of the processing table and converts between their entry indices and
 * AlgorithmSettings. Both directions pass through a ProcessingSelection, an array of indices in
 * table order: load_values() turns settings into one for select() to show, and serialize() turns
 * the one read by selection() back into settings. relabel() then keeps the dependent entries in
 * step, whether the change came from select() or from the user altering one of the two method
 * choices. values() runs the window and may ask for a confirmation before it returns the settings.
 */
#include "dialogs/processing_dialog.h"

#include <wx/choice.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "record_texts/processing_choice_text.h"
#include "ui/control_annotations.h"
#include "ui/dialog_focus.h"
#include "ui/naming.h"
#include "ui/prompts.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

// The controls whose labels follow another choice.
constexpr std::array<ProcessingField, 4> RELABELLED = {ProcessingField::NOISE_AMOUNT, ProcessingField::REVERB,
                                                       ProcessingField::BREATH, ProcessingField::TARGET};

}  // namespace

ProcessingDialog::ProcessingDialog(wxWindow* parent, const std::string& title,
                                   const AlgorithmSettings& initial, const PresetRecord* preset,
                                   Prompts& prompts)
    : wxDialog(parent, wxID_ANY, wx(title), wxDefaultPosition, wxSize(650, 700),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      prompts_(prompts),
      preset_(preset_algorithms(preset)) {
    present_as_dialog(this);
    auto* panel = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
    panel->SetName(wxString());
    panel->SetScrollRate(0, 10);
    auto* column = new wxBoxSizer(wxVERTICAL);

    const auto& table = processing_choices();
    // The row's position is also its ProcessingField value and its slot in choices_, so the table,
    // the enumeration and FIELDS must keep the same order and length.
    for (std::size_t index = 0; index < table.size(); ++index) {
        const ProcessingChoice& entry = table[index];
        wxArrayString labels;
        for (const ProcessingEntry& item : entry.entries) labels.Add(wx(item.label));
        // The label comes first, so that the toolkit pairs it with this choice
        // and not with the one after it.
        auto* label = new wxStaticText(panel, wxID_ANY, wx(entry.label + ":"));
        auto* control = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, labels);
        annotations(control)._field_label = label;
        name(control, entry.label);
        set_choice_help(control);
        control->SetSelection(0);
        add_labeled(panel, column, label->GetLabel(), control);
        choices_[index] = control;
        // This dialog's own help replaces the generic topic help: it names what
        // the preset holds and the choices this one depends on.
        const auto field = static_cast<ProcessingField>(index);
        // Runs on each request, so it sees the other choices as they are then, not as they were
        // when the window was built.
        annotations(control)._context_help_provider = [this, field] {
            return processing_choice_help(field, selection(), preset_);
        };
    }
    choice(ProcessingField::METHOD)->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { relabel(); });
    choice(ProcessingField::LOUDNESS_METHOD)->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { relabel(); });

    panel->SetSizer(column);
    // Must follow the loop above: select() and relabel() go through choices_ and need every
    // control to exist.
    load_values(initial);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    // The buttons sit outside the scrolled panel, so they stay in view however far the choices are
    // scrolled.
    outer->Add(dialog_buttons(this, this), 0, wxEXPAND | wxALL, 8);
    SetSizer(outer);
    Layout();
    focus_when_shown(this, choice(ProcessingField::METHOD));
}

std::optional<AlgorithmSettings> ProcessingDialog::values() {
    if (prompts_.show_modal(*this) != wxID_OK) return std::nullopt;
    // Asked only after OK. Any answer but yes ends the call with nothing, as Cancel does; the
    // window is not shown again.
    if (needs_studio_voice_confirmation(selection())) {
        const auto answer =
            prompts_.message_box(this, std::string(STUDIO_VOICE_QUESTION), std::string(STUDIO_VOICE_TITLE),
                                 Prompts::Style::warning_yes_no);
        if (answer != Prompts::Answer::yes) return std::nullopt;
    }
    return serialize();
}

AlgorithmSettings ProcessingDialog::serialize() const {
    return settings_for(selection());
}

void ProcessingDialog::load_values(const AlgorithmSettings& settings) {
    select(selection_for(settings));
}

ProcessingSelection ProcessingDialog::selection() const {
    ProcessingSelection result{};
    for (std::size_t index = 0; index < choices_.size(); ++index) {
        const int selected = choices_[index]->GetSelection();
        // wxNOT_FOUND is -1 and would become a huge index when cast, so a choice without a
        // selection counts as entry 0, the preset's.
        result[index] = selected == wxNOT_FOUND ? 0 : static_cast<std::size_t>(selected);
    }
    return result;
}

void ProcessingDialog::select(const ProcessingSelection& selection) {
    for (std::size_t index = 0; index < choices_.size(); ++index) {
        // An index past the end leaves that control as it was: with 4 entries, 3 is selected and 4
        // is skipped.
        if (selection[index] < choices_[index]->GetCount()) {
            choices_[index]->SetSelection(static_cast<int>(selection[index]));
        }
    }
    relabel();
}

AlgorithmSettings ProcessingDialog::apply_changed_to(const AlgorithmSettings& track_settings,
                                                     const ProcessingSelection& opened) {
    const ProcessingSelection shown = selection();
    // The namespace is needed: the bare name would find this two-argument member instead of the
    // free function.
    AlgorithmSettings result = tarnwick::apply_changed_to(track_settings, opened, shown);
    // The core rule works on indices alone, so the controls never left what
    // the user sees; relabelling keeps the labels in step with them.
    select(shown);
    return result;
}

void ProcessingDialog::relabel() {
    // Taken once, before any text changes, because SetString() may lose a selection; the last line
    // of the loop restores each control from this copy.
    const ProcessingSelection current = selection();
    for (const ProcessingField field : RELABELLED) {
        wxChoice* control = choice(field);
        const auto labels = entry_labels(field, current, preset_);
        // Bounded by both lists, so entries without a new label keep their text. Only labels that
        // differ are written.
        for (std::size_t entry = 0; entry < labels.size() && entry < control->GetCount(); ++entry) {
            const wxString label = wx(labels[entry]);
            if (control->GetString(static_cast<unsigned>(entry)) != label) {
                control->SetString(static_cast<unsigned>(entry), label);
            }
        }
        // Some toolkits drop the selection when the selected entry's text changes.
        control->SetSelection(static_cast<int>(current[static_cast<std::size_t>(field)]));
    }
}

}  // namespace tarnwick
