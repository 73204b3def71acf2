// The foreground window's process against ours.

#include <windows.h>

#include "platform/active_program.h"

namespace tarnwick::platform {

bool another_program_active() noexcept {
    HWND foreground = GetForegroundWindow();
    if (foreground == nullptr) return false;
    DWORD process = 0;
    GetWindowThreadProcessId(foreground, &process);
    return process != 0 && process != GetCurrentProcessId();
}

}  // namespace tarnwick::platform
