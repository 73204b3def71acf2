// AT-SPI exists on Linux desktops only; on Windows the self-test reads the
// accessible objects in process (window_accessible_name and friends).

#include "platform/atspi_self_reader.h"

namespace tarnwick::platform {

std::optional<std::vector<AtspiObject>> read_own_accessibles(std::chrono::milliseconds) {
    return std::nullopt;
}

}  // namespace tarnwick::platform
