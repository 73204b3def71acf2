#pragma once

#include <wx/dialog.h>

#include <string>

namespace tarnwick {

// A message or a question as the screen reader must meet it: an alert titled
// with the caption whose text is read as soon as it opens. Escape and the
// close box answer No (Cancel where there is one; OK in a plain message), so
// dismissing a question never does what it asks about. The owner shows it
// modally and destroys it. GUI thread only.
class MessageBox : public wxDialog {
public:
    enum class Buttons { ok, ok_cancel, yes_no, yes_no_cancel };
    enum class Icon { information, question, warning, error };

    MessageBox(wxWindow* parent, const std::string& message, const std::string& caption, Buttons buttons,
               Icon icon);

    // The identifier of the button that answers when the user dismisses the box.
    static int dismiss_id(Buttons buttons);
};

}  // namespace tarnwick
