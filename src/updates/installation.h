#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/installer_registry.h"
#include "platform/process_start.h"
#include "updates/download.h"

namespace tarnwick {

// The copy of the program an update replaces. Immutable.
struct Installation {
    std::filesystem::path folder;  // absolute, links resolved
    bool portable = false;         // not registered with the installer
    bool operator==(const Installation&) const = default;
};

// What the hand-off needs from the operating system. The program uses
// system_installer_facilities(); tests pass a scripted one.
class InstallerFacilities {
public:
    virtual ~InstallerFacilities() = default;
    // "InstallLocation" of the installer's uninstall key in this view.
    virtual std::optional<std::string> install_location(platform::RegistryView view) const = 0;
    // The folder of the running program when it runs as the packaged
    // "Tarnwick.exe"; nullopt for a development build.
    virtual std::optional<std::filesystem::path> application_folder() const = 0;
    virtual platform::ProcessId process_id() const = 0;
    // Throws std::system_error when the process cannot be started.
    virtual platform::ProcessId start(const std::filesystem::path& program,
                                      const std::vector<std::string>& arguments,
                                      const std::filesystem::path& working_folder) const = 0;
    // The version record of an executable file (platform/version_record.h).
    virtual std::optional<std::string> version_record(const std::filesystem::path& file) const = 0;
};

const InstallerFacilities& system_installer_facilities();

inline constexpr const char* APPLICATION_FILE = "Tarnwick.exe";
inline constexpr const char* UNINSTALLER_FILE = "unins000.exe";

// The installation in `folder`, by default the running copy's: installed
// when the installer's registry entry (32-bit view first, then 64-bit) names
// it, portable when it has no uninstaller either. Throws UpdateError.
Installation find_installation(const std::optional<std::filesystem::path>& folder = std::nullopt,
                               const InstallerFacilities& system = system_installer_facilities());

// The installer's argument list that updates `installation` quietly and waits
// for process `process_id` (by default the running program). Throws
// UpdateError "The application folder is not valid.".
std::vector<std::string> installer_arguments(
    const Installation& installation, std::optional<platform::ProcessId> process_id = std::nullopt,
    const InstallerFacilities& system = system_installer_facilities());

// Verifies the download again, checks the installer's product version against
// the release and the installation against a fresh find_installation, then
// starts the installer without waiting. Gives the started process's id.
// Throws UpdateError; nothing is started then.
platform::ProcessId launch_installer(const Download& download, const Installation& installation,
                                     const InstallerFacilities& system = system_installer_facilities());

}  // namespace tarnwick
