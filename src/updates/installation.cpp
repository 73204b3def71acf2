/*
 * Finds the copy of the program that an update will replace and starts the downloaded installer
 * for it. find_installation classifies a folder as registered or portable, installer_arguments
 * turns that result into a command line, and launch_installer runs the last checks, calls
 * find_installation again and starts the process. Registry, process and version lookups go through
 * an InstallerFacilities object, while file checks go straight to the file system. Refusals are
 * thrown as UpdateError with text meant for the user.
 */
#include "updates/installation.h"

#include <system_error>

#include "base/update_error.h"
#include "platform/user_folders.h"
#include "platform/version_record.h"
#include "updates/version_numbers.h"
#include "updates/version_resource.h"

namespace tarnwick {

namespace {

class SystemFacilities : public InstallerFacilities {
public:
    std::optional<std::string> install_location(platform::RegistryView view) const override {
        return platform::installer_install_location(view);
    }
    std::optional<std::filesystem::path> application_folder() const override {
        // A failed lookup counts as a development build, so find_installation then asks for the
        // installed or portable application.
        try {
            const auto executable = platform::executable_path();
            // Only the packaged program carries the application file's name.
            if (executable.filename() != APPLICATION_FILE) return std::nullopt;
            return executable.parent_path();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    platform::ProcessId process_id() const override { return platform::current_process_id(); }
    platform::ProcessId start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                              const std::filesystem::path& working_folder) const override {
        return platform::start_process(program, arguments, working_folder);
    }
    std::optional<std::string> version_record(const std::filesystem::path& file) const override {
        return platform::read_version_record(file);
    }
};

// Brings a path to one comparable form, absolute and with links followed, so that two spellings of
// a folder compare equal. An empty path or a file system error gives nullopt; a tail that does not
// exist is no error for weakly_canonical.
std::optional<std::filesystem::path> resolved(const std::filesystem::path& path) {
    std::error_code error;
    if (path.empty()) return std::nullopt;
    auto absolute = std::filesystem::absolute(path, error);
    if (error) return std::nullopt;
    auto canonical = std::filesystem::weakly_canonical(absolute, error);
    if (error) return std::nullopt;
    // "C:\Tarnwick\" and "C:\Tarnwick" name one folder.
    if (!canonical.has_filename() && canonical.has_parent_path() && canonical != canonical.root_path())
        canonical = canonical.parent_path();
    return canonical;
}

bool is_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

const InstallerFacilities& system_installer_facilities() {
    // Holds no data, so one instance serves all callers; it is built on first use.
    static const SystemFacilities facilities;
    return facilities;
}

Installation find_installation(const std::optional<std::filesystem::path>& folder,
                               const InstallerFacilities& system) {
    std::optional<std::filesystem::path> chosen = folder;
    if (!chosen) {
        chosen = system.application_folder();
        if (!chosen)
            throw UpdateError(
                "Run the installed or portable application to install updates. Source copies are updated "
                "separately.");
    }
    const auto application = resolved(*chosen);
    if (!application || !is_file(*application / APPLICATION_FILE))
        throw UpdateError(
            "The application file is missing. Run the downloaded setup file to repair the installation.");
    // A match in either view makes the copy registered. Missing and relative entries are skipped,
    // and an entry that fails to resolve cannot equal `application`, which holds a value here.
    for (const auto view : {platform::RegistryView::bits32, platform::RegistryView::bits64}) {
        const auto location = system.install_location(view);
        if (!location) continue;
        const std::filesystem::path registered(*location);
        if (!registered.is_absolute()) continue;
        if (resolved(registered) == application) return Installation{*application, false};
    }
    // An uninstaller without a matching registry entry is refused rather than treated as a
    // portable copy.
    if (is_file(*application / UNINSTALLER_FILE))
        throw UpdateError(
            "This installation is not registered for the current Windows user. Run its setup file to repair "
            "it.");
    return Installation{*application, true};
}

std::vector<std::string> installer_arguments(const Installation& installation,
                                             std::optional<platform::ProcessId> process_id,
                                             const InstallerFacilities& system) {
    const std::string folder = installation.folder.string();
    // The explicit length 4 keeps the NUL in the searched set; a plain literal would end before
    // it.
    if (!installation.folder.is_absolute() ||
        folder.find_first_of(std::string("\"\r\n\0", 4)) != std::string::npos)
        throw UpdateError("The application folder is not valid.");
    const platform::ProcessId waited = process_id ? *process_id : system.process_id();
    // For a portable copy in C:\Tarnwick and process 1234 the last three entries are
    // /WAITPID=1234, /PORTABLE=1 and /DIR=C:\Tarnwick.
    return {"/SILENT",
            "/SP-",
            "/NORESTART",
            "/NOCLOSEAPPLICATIONS",
            "/NORESTARTAPPLICATIONS",
            "/AUPHONICUPDATE=1",
            "/WAITPID=" + std::to_string(waited),
            std::string("/PORTABLE=") + (installation.portable ? "1" : "0"),
            "/DIR=" + folder};
}

platform::ProcessId launch_installer(const Download& download, const Installation& installation,
                                     const InstallerFacilities& system) {
    // Comes first because the file may have changed on disk since it was downloaded.
    download.verify();
    const char* const WRONG_SETUP =
        "The downloaded setup version does not match the update information. Nothing has been installed.";
    // A missing record, an unreadable one and a differing version end in the same message; the
    // throw inside the block is itself caught below and raised again with equal text.
    try {
        const auto record = system.version_record(download.path);
        if (!record ||
            VersionResource(*record).product_version() != version_numbers(download.release.version))
            throw UpdateError(WRONG_SETUP);
    } catch (const VersionRecordError&) {
        throw UpdateError(WRONG_SETUP);
    } catch (const UpdateError&) {
        throw UpdateError(WRONG_SETUP);
    }
    // Compares the folder and the portable flag, so a copy that was registered or unregistered
    // since it was found is refused too. Errors from find_installation pass through unchanged.
    if (find_installation(installation.folder, system) != installation)
        throw UpdateError("The application folder has changed. Check for updates again.");
    const auto arguments = installer_arguments(installation, system.process_id(), system);
    try {
        return system.start(download.path, arguments, download.path.parent_path());
    } catch (const std::exception&) {
        throw UpdateError("The update could not start. Nothing has been installed. Please try again.");
    }
}

}  // namespace tarnwick
