#pragma once

class wxDialog;
class wxWindow;

namespace tarnwick {

// Gives `control` the focus each time `dialog` is shown. The toolkit focuses
// a first choice's inner button without telling the program, so the help
// keys would otherwise find no focused control. `control` must belong to
// `dialog`. GUI thread only.
void focus_when_shown(wxDialog* dialog, wxWindow* control);

}  // namespace tarnwick
