// The main window's view of a finished production: the outputs list, the
// Download button, the status line and the focus.
#include <wx/button.h>
#include <wx/listbox.h>

#include "app/main_frame.h"
#include "productions/production_result.h"

namespace tarnwick {

void MainFrame::production_complete(const nlohmann::json& record) {
    const CompletionView view = completion_view(record, session_.output_folder);
    session_.current_production = record;
    auto uuid = record.is_object() ? record.find("uuid") : record.end();
    session_.outputs_production_uuid = uuid != record.end() && uuid->is_string()
                                           ? std::optional<std::string>(uuid->get<std::string>())
                                           : std::nullopt;
    session_.outputs = view.outputs;

    wxArrayString lines;
    for (const auto& line : view.lines) lines.Add(wxString::FromUTF8(line));
    output_list->Set(lines);
    if (session_.outputs.empty()) {
        download_button->Disable();
    } else {
        output_list->SetSelection(0);
        download_button->Enable();
    }
    set_status(view.message, view.focus_status);
    if (view.focus_outputs) output_list->SetFocus();
}

}  // namespace tarnwick
