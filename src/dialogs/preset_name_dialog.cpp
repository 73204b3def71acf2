/*
 * Asks for one line of text in a modal window and hands it back unchanged. The constructor fills
 * the field with the given value; values() shows the window and reads the field only after OK. An
 * empty name is returned like any other, so trimming and checking are up to the caller.
 */
#include "dialogs/preset_name_dialog.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/dialog_focus.h"
#include "ui/naming.h"
#include "ui/prompts.h"
#include "ui/wx_text.h"

namespace tarnwick {

PresetNameDialog::PresetNameDialog(wxWindow* parent, const std::string& title, const std::string& prompt,
                                   const std::string& value, const std::string& help, Prompts& prompts)
    : wxDialog(parent, wxID_ANY, wx(title), wxDefaultPosition, wxSize(460, 200),
               wxDEFAULT_DIALOG_STYLE & ~wxRESIZE_BORDER),
      prompts_(prompts) {
    present_as_dialog(this);
    auto* panel = new wxPanel(this);
    panel->SetName(wxString());
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Created empty and then filled with SetLabelText(), which shows an ampersand in the prompt as
    // itself; a label given to the constructor would take it as a mnemonic mark.
    auto* intro = new wxStaticText(panel, wxID_ANY, wxString());
    intro->SetLabelText(wx(prompt));
    introduction_text(intro);
    column->Add(intro, 0, wxALL, 8);
    name_field = new wxTextCtrl(panel, wxID_ANY, wx(value));
    column->Add(name_field, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    set_preset_name_help(this, help);
    column->AddStretchSpacer();
    column->Add(dialog_buttons(this, panel), 0, wxEXPAND | wxALL, 8);
    panel->SetSizer(column);
    focus_when_shown(this, name_field);
}

std::optional<std::string> PresetNameDialog::values() {
    if (prompts_.show_modal(*this) != wxID_OK) return std::nullopt;
    return name_field->GetValue().utf8_string();
}

}  // namespace tarnwick
