/*
 * Turns a format choice and a bitrate choice into an OutputSpec. The bitrate list depends on the
 * format: on_format_changed() refills it, running from the format's choice event and once from the
 * constructor, so that the list is complete before a saved bitrate is looked up in it. values()
 * shows the window and, after OK, reads the controls through spec(); the controls are the only
 * record of what the user picked.
 */
#include "dialogs/output_dialog.h"

#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "choices/output_formats.h"
#include "help/help_topics.h"
#include "ui/control_annotations.h"
#include "ui/dialog_focus.h"
#include "ui/labeled_choice.h"
#include "ui/naming.h"
#include "ui/prompts.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {}  // namespace

OutputDialog::OutputDialog(wxWindow* parent, const OutputSpec& initial, Prompts& prompts,
                           const std::string& title)
    : wxDialog(parent, wxID_ANY, wx(title), wxDefaultPosition, wxSize(620, 420),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      prompts_(prompts) {
    present_as_dialog(this);
    auto* panel = new wxPanel(this);
    panel->SetName(wxString());
    auto* column = new wxBoxSizer(wxVERTICAL);

    format_choice = labeled_choice(panel, column, "Output format");
    for (const OutputFormat& format : output_formats()) format_choice->Append(wx(format.label));
    set_choice_help(format_choice);
    format_choice->SetSelection(static_cast<int>(format_index_for(initial)));

    bitrate_choice = labeled_choice(panel, column, "Output bitrate");
    bitrate_choice->Append(wx(USE_FORMAT_DEFAULT));
    set_choice_help(bitrate_choice);
    bitrate_choice->SetSelection(0);
    // Evaluated when the help is asked for, so the text names the format and bitrate shown at that
    // moment.
    annotations(bitrate_choice)._context_help_provider = [this] {
        return choice_help(
            "Output bitrate", bitrate_choice->GetStringSelection().utf8_string(),
            {"Current output format: " + format_choice->GetStringSelection().utf8_string() + "."});
    };

    details = named_text_control(panel, "Output details", "", wxString(), wxTE_MULTILINE | wxTE_READONLY);
    add_labeled(panel, column, "Output details:", details);
    column->GetItem(details)->SetProportion(1);

    column->Add(dialog_buttons(this, panel), 0, wxEXPAND | wxALL, 8);
    panel->SetSizer(column);

    format_choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { on_format_changed(); });
    focus_when_shown(this, format_choice);
    // SetSelection() raises no wxEVT_CHOICE, so the first fill is done by hand. It must come
    // before the saved rate is looked up, because until now the list holds no rates.
    on_format_changed();
    // A saved bitrate that is missing, not an integer or not offered by this format leaves entry 0
    // selected, the format's default.
    if (initial && initial->is_object() && bitrate_choice->IsEnabled()) {
        const auto saved = initial->find("bitrate");
        if (saved != initial->end() && saved->is_number_integer()) {
            const int found = bitrate_choice->FindString(wx(bitrate_label(saved->get<int>())), true);
            if (found != wxNOT_FOUND) bitrate_choice->SetSelection(found);
        }
    }
}

std::optional<OutputChoice> OutputDialog::values() {
    if (prompts_.show_modal(*this) != wxID_OK) return std::nullopt;
    return OutputChoice{spec()};
}

OutputSpec OutputDialog::spec() const {
    return output_spec_for(selected_index(format_choice), bitrate_choice->GetStringSelection().utf8_string());
}

void OutputDialog::on_format_changed() {
    // Read before Clear() drops the selection. The rate is carried over by its label, because the
    // same rate may sit at another index in the new format's list.
    const wxString remembered = bitrate_choice->GetStringSelection();
    const std::size_t format = selected_index(format_choice);
    const auto& rates = bitrates_for_entry(format);
    bitrate_choice->Clear();
    if (rates.empty()) {
        bitrate_choice->Append(wx(BITRATE_NOT_USED));
        bitrate_choice->SetSelection(0);
        bitrate_choice->Disable();
    } else {
        bitrate_choice->Append(wx(USE_FORMAT_DEFAULT));
        for (const int rate : rates) bitrate_choice->Append(wx(bitrate_label(rate)));
        // Falls back to entry 0 when the new format lacks the rate. A rate is not carried across a
        // format without rates: by then the remembered text is BITRATE_NOT_USED.
        const int kept = bitrate_choice->FindString(remembered, true);
        bitrate_choice->SetSelection(kept == wxNOT_FOUND ? 0 : kept);
        bitrate_choice->Enable();
    }
    const std::string text = output_details(format);
    details->ChangeValue(wx(text));  // no text-changed event
    // The field's help is what it says now.
    set_context_help_text(details, text);
}

}  // namespace tarnwick
