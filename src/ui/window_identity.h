#pragma once

#include <filesystem>

class wxAppConsole;
class wxWindow;

namespace tarnwick {

// Gives the program its identity before the toolkit starts, so that the
// accessibility bridge names the application "Tarnwick" from its first
// moment. Call before wxEntryStart; honours TARNWICK_WINDOW_IDENTITY=0.
void prepare_window_identity();

// Makes every window of the program identify as Tarnwick to assistive
// technology. Installs an application-wide filter once per application; true
// when the filter is in place after the call. TARNWICK_WINDOW_IDENTITY=0
// switches it off. Failures are logged, never thrown. GUI thread only.
bool install_window_identity(wxAppConsole& app);

// Unregisters the filter if one is installed; safe to call again. GUI thread only.
void remove_window_identity(wxAppConsole& app);

}  // namespace tarnwick
