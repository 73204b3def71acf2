// AT-SPI exists on Linux desktops only; on Windows the self-test reads the
// accessible objects in process (window_accessible_name and friends).

#include "platform/atspi_self_reader.h"

namespace tarnwick::platform {

std::optional<std::vector<AtspiObject>> read_own_accessibles(std::chrono::milliseconds) {
    return std::nullopt;
}

const char* unread_accessibles_note() {
    return "the accessible names and shortcuts were read inside the program from its Microsoft Active "
           "Accessibility (MSAA) annotations, not from another process as a screen reader reads them.";
}

}  // namespace tarnwick::platform
