/*
 * Extends the help of named controls and the dialog title when two or more rows are edited
 * together.
 */
#include "dialogs/group_edit.h"

#include <wx/dialog.h>
#include <wx/log.h>

#include "ui/control_annotations.h"
#include "ui/wx_text.h"

namespace tarnwick {

void _describe_group_edit(wxDialog* dialog, const std::vector<std::size_t>& selected_rows,
                          const std::vector<std::string>& control_names) {
    if (selected_rows.size() < 2) return;
    for (const std::string& control_name : control_names) {
        wxWindow* control = dialog->FindWindow(wx(control_name));
        ControlAnnotations* record = control == nullptr ? nullptr : find_annotations(control);
        if (record == nullptr || !record->_context_help_provider) {
            wxLogDebug("No help to extend for \"%s\".", wx(control_name));
            continue;
        }
        // The former provider is captured by value before the assignment replaces it. Reading it
        // through record inside the lambda would make the new provider call itself without end.
        record->_context_help_provider = [former = record->_context_help_provider] {
            return former() + "\n\n" + GROUP_EDIT_HELP;
        };
    }
    dialog->SetTitle(dialog->GetTitle() + GROUP_EDIT_TITLE_SUFFIX);
}

}  // namespace tarnwick
