#pragma once

// Whether a modal window is open in front of the program's windows.
// GUI thread only.
namespace tarnwick {

// True while a modal dialog is shown; a modal dialog that was hidden does not
// count.
bool modal_dialog_open();

}  // namespace tarnwick
