#pragma once

#include <optional>
#include <string>

namespace tarnwick::platform {

// How this copy of the program is updated: nullopt when the program updates
// itself through its installer; otherwise a sentence telling the user how
// the system's package manager updates it.
std::optional<std::string> package_manager_update_note();

}  // namespace tarnwick::platform
