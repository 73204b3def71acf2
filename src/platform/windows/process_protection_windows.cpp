// On Windows a crash dump is written by Windows Error Reporting (its LocalDumps
// setting, or a report sent with the process memory). A process whose error
// mode carries SEM_NOGPFAULTERRORBOX is never handed to Error Reporting, so no
// dump of it is made. Other processes of the same user can still read its
// memory, as they can on any Windows desktop.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include "platform/process_protection.h"

namespace tarnwick::platform {

void disable_core_dumps() {
    SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);
}

bool core_dumps_possible() {
    return (GetErrorMode() & SEM_NOGPFAULTERRORBOX) == 0;
}

}  // namespace tarnwick::platform
