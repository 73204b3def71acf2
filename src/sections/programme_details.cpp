/*
 * Supplies the programme information button and the editing step behind it. A page binds the
 * button to edit_programme_details, which hands the page's JSON to the dialog and writes back what
 * was accepted.
 */
#include "sections/programme_details.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include <optional>

#include "dialogs/programme_dialog.h"
#include "settings/preferences.h"
#include "ui/naming.h"
#include "ui/section_host.h"
#include "ui/session.h"

namespace tarnwick {

namespace {

const char* const DETAILS_HELP =
    "Opens presenter, series and description fields and a cover-image chooser. Blank fields keep information "
    "from "
    "the preset or recording. These choices apply when you start the full production; they do not upload "
    "anything "
    "until then. Cancel keeps your previous choices.";

}  // namespace

wxButton* add_programme_details_button(wxWindow* page) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* button = name(new wxButton(page, wxID_ANY, "Programme information and artwork"),
                        "Programme information and artwork", DETAILS_HELP);
    row->Add(button, 0, wxALL, 5);
    page->GetSizer()->Add(row, 0);
    return button;
}

void edit_programme_details(SectionHost& host, nlohmann::json& details, wxWindow* button) {
    // Declared outside the block so that the result outlives the dialog, which is destroyed before
    // the status and the focus are touched.
    std::optional<nlohmann::json> accepted;
    {
        ProgrammeDialog dialog(&host.window(), details, host.prompts(),
                               input_start_folder(host.session().input_folder));
        accepted = dialog.values();
    }
    // An empty result means cancelled: `details` stays as it was and no status is set, but the
    // focus still returns below.
    if (accepted) {
        details = *accepted;
        host.set_status("Programme information saved for full productions in this session.", true);
    }
    if (button) button->SetFocus();
}

}  // namespace tarnwick
