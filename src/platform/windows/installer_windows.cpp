// The installer hand-off on Windows: the installer's registry entry for the
// current user, and starting a process without waiting for it.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include "platform/installer_registry.h"
#include "platform/package_updates.h"
#include "platform/process_start.h"
#include "platform/windows/command_line.h"
#include "platform/windows/installer_id.h"
#include "platform/windows/win32_text.h"

namespace tarnwick::platform {

using windows_impl::last_windows_error;
using windows_impl::narrow;
using windows_impl::widen;

std::optional<std::string> installer_install_location(RegistryView view) {
    const std::wstring key_name = widen(windows_impl::UNINSTALL_KEY);
    const REGSAM access =
        KEY_QUERY_VALUE | (view == RegistryView::bits32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_name.c_str(), 0, access, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::string> location;
    DWORD size = 0;
    // RRF_RT_REG_SZ only: an expandable or binary value is not a path the
    // installer wrote. RegGetValueW terminates the string it returns.
    if (RegGetValueW(key, nullptr, L"InstallLocation", RRF_RT_REG_SZ, nullptr, nullptr, &size) ==
            ERROR_SUCCESS &&
        size >= sizeof(wchar_t)) {
        std::wstring value(size / sizeof(wchar_t), L'\0');
        if (RegGetValueW(key, nullptr, L"InstallLocation", RRF_RT_REG_SZ, nullptr, value.data(), &size) ==
            ERROR_SUCCESS) {
            value.resize(wcsnlen(value.c_str(), value.size()));
            try {
                location = narrow(value);
            } catch (const std::system_error&) {
                location.reset();
            }
        }
    }
    RegCloseKey(key);
    return location;
}

std::optional<std::string> package_manager_update_note() {
    return std::nullopt;  // the program updates itself through its installer
}

ProcessId current_process_id() {
    return static_cast<ProcessId>(GetCurrentProcessId());
}

ProcessId start_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                        const std::filesystem::path& working_folder) {
    std::vector<std::wstring> wide_arguments;
    for (const std::string& argument : arguments) wide_arguments.push_back(widen(argument));
    const std::wstring application = program.wstring();
    std::wstring line = windows_impl::command_line(application, wide_arguments);
    const std::wstring folder = working_folder.wstring();

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The program is named explicitly, so nothing is looked up on the search
    // path; no handle of ours is inherited.
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &process))
        throw last_windows_error("Could not start " + program.string());
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<ProcessId>(process.dwProcessId);
}

}  // namespace tarnwick::platform
