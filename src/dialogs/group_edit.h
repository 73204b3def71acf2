#pragma once

#include <cstddef>
#include <string>
#include <vector>

class wxDialog;

namespace tarnwick {

// Appended to the help of every control of a dialog that edits several tracks.
inline constexpr const char* GROUP_EDIT_HELP =
    "Editing several tracks:\n\nThe displayed choice is from the first selected track. Change this control "
    "to apply that choice to every selected track. Untouched controls keep each track's own setting.";
inline constexpr const char* GROUP_EDIT_TITLE_SUFFIX = "; change only the controls to apply to all";

// With two or more `selected_rows`, tells the user that `dialog` edits several
// tracks: the controls named `control_names` that have a context-help
// provider get GROUP_EDIT_HELP after their own help, and the title gets
// GROUP_EDIT_TITLE_SUFFIX. With fewer rows nothing changes. A name no
// control of the dialog carries is skipped. GUI thread only.
void _describe_group_edit(wxDialog* dialog, const std::vector<std::size_t>& selected_rows,
                          const std::vector<std::string>& control_names);

}  // namespace tarnwick
