/*
 * Scans the toolkit's list of top-level windows and stops at the first dialog both modal and
 * shown.
 */
#include "ui/modal_state.h"

#include <wx/dialog.h>

namespace tarnwick {

bool modal_dialog_open() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog != nullptr && dialog->IsModal() && dialog->IsShown()) return true;
    }
    return false;
}

}  // namespace tarnwick
