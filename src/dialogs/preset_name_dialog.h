#pragma once

// Asks for a preset's name: a prompt read as the window opens, one field
// named "Preset name" and OK and Cancel. GUI thread only.

#include <wx/dialog.h>

#include <optional>
#include <string>

class wxTextCtrl;

namespace tarnwick {

class Prompts;

class PresetNameDialog : public wxDialog {
public:
    // `help` is the field's help text; `value` is filled in, all of it selected.
    PresetNameDialog(wxWindow* parent, const std::string& title, const std::string& prompt,
                     const std::string& value, const std::string& help, Prompts& prompts);

    // Shows the dialog modally; the name as typed (untrimmed), or nothing
    // when cancelled.
    std::optional<std::string> values();

    wxTextCtrl* name_field = nullptr;

private:
    Prompts& prompts_;
};

}  // namespace tarnwick
