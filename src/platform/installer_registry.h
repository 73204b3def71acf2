#pragma once

#include <optional>
#include <string>

namespace tarnwick::platform {

// The two views of the per-user registry an installer may have written to.
enum class RegistryView { bits32, bits64 };

// The "InstallLocation" value of the installer's uninstall key for the
// current user in that view, or nullopt when the key or the value is missing.
// Read only. On Linux nothing is registered: the package manager owns the
// installation. Any thread.
std::optional<std::string> installer_install_location(RegistryView view);

}  // namespace tarnwick::platform
