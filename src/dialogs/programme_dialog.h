#pragma once

#include <wx/dialog.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "service/service_types.h"

class wxButton;
class wxTextCtrl;

namespace tarnwick {

class Prompts;

// The programme information and cover artwork of the next full production.
// Works on a copy of the details it starts from, so the caller's object never
// changes. Built for one opening; the caller owns it (a stack object or
// Destroy()). `prompts` must outlive it; `artwork_folder` is where the
// artwork chooser starts when no artwork is chosen yet. GUI thread only;
// nothing here throws once constructed.
class ProgrammeDialog : public wxDialog {
public:
    ProgrammeDialog(wxWindow* parent, const ProgrammeDetails& initial, Prompts& prompts,
                    std::filesystem::path artwork_folder = {});

    // Shows the dialog through `prompts` (modally) until what it holds is
    // valid or the user cancels. The new details ({"metadata": the filled-in
    // fields, trimmed, "track" as an integer; "image": the cover path or
    // empty}), or nothing when cancelled. An invalid episode number or an
    // artwork file that disappeared is explained and the dialog shown again
    // as the user left it.
    std::optional<ProgrammeDetails> values();

    // The Browse button: chooses an existing JPEG or PNG image that the
    // toolkit can read; anything else is explained and the previous choice stays.
    void choose_artwork();

    // The six metadata fields by key ("artist", "album", "subtitle", "summary",
    // "track", "url"); owned by the dialog.
    std::map<std::string, wxTextCtrl*> fields;
    wxTextCtrl* artwork_field = nullptr;  // owned by the dialog
    wxButton* browse_button = nullptr;    // owned by the dialog
    wxButton* clear_button = nullptr;     // owned by the dialog

private:
    Prompts& prompts_;
    std::filesystem::path artwork_folder_;
    // Where the focus goes when the dialog is shown next.
    wxWindow* focus_on_show_ = nullptr;
};

// True when `path` names an existing regular file with a .jpg, .jpeg or .png
// ending that the toolkit loads as that kind of image. The toolkit's own error
// messages are suppressed. GUI thread only.
bool is_readable_artwork(const std::filesystem::path& path);

}  // namespace tarnwick
