#include "ui/dialog_focus.h"

#include <wx/dialog.h>

namespace tarnwick {

void focus_when_shown(wxDialog* dialog, wxWindow* control) {
    dialog->Bind(wxEVT_SHOW, [dialog, control](wxShowEvent& event) {
        event.Skip();
        // Queued on the dialog, so it is dropped if the dialog goes first.
        if (event.IsShown()) dialog->CallAfter([control] { control->SetFocus(); });
    });
}

}  // namespace tarnwick
