#pragma once

#include <wx/dialog.h>

#include <optional>
#include <string>

#include "service/service_types.h"

class wxChoice;
class wxTextCtrl;

namespace tarnwick {

class Prompts;

// What the output settings window gives back when it is accepted: the chosen
// OutputSpec, which is empty when the preset's output files are to be used.
struct OutputChoice {
    OutputSpec spec;
};

// The output settings window: either the preset's output files or exactly one
// file in a chosen format, optionally at a chosen bitrate. Built for one
// opening; the caller owns it (a stack object or Destroy()). `prompts` must
// outlive it. GUI thread only; nothing here throws once constructed.
class OutputDialog : public wxDialog {
public:
    OutputDialog(wxWindow* parent, const OutputSpec& initial, Prompts& prompts,
                 const std::string& title = "Output settings");

    // Shows the dialog through `prompts` (modally). Nothing when the user
    // cancelled: the caller keeps what it had, whatever it was. Otherwise the
    // choice, whose `spec` is empty for the preset's output files.
    std::optional<OutputChoice> values();

    // The OutputSpec for the choices shown now.
    OutputSpec spec() const;

    // Rebuilds the bitrate choice and the explanation for the selected format,
    // keeping the chosen rate where the new format offers it.
    void on_format_changed();

    wxChoice* format_choice = nullptr;   // owned by the dialog
    wxChoice* bitrate_choice = nullptr;  // owned by the dialog
    wxTextCtrl* details = nullptr;       // owned by the dialog

private:
    Prompts& prompts_;
};

}  // namespace tarnwick
