// The user's folders as the shell knows them (known folders), and the
// running executable.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <shlobj.h>

#include <cstdlib>
#include <optional>
#include <system_error>

#include "platform/user_folders.h"
#include "platform/windows/win32_text.h"

namespace fs = std::filesystem;

namespace tarnwick::platform {
namespace {

fs::path known_folder(REFKNOWNFOLDERID id, const char* what) {
    wchar_t* path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
    if (FAILED(result)) {
        CoTaskMemFree(path);
        throw windows_impl::windows_error(static_cast<unsigned long>(result),
                                          std::string("The ") + what + " folder is not known");
    }
    fs::path folder(path);
    CoTaskMemFree(path);
    return folder;
}

// An environment variable that names an absolute folder, read afresh.
std::optional<fs::path> absolute_env(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    if (!value || !*value) return std::nullopt;
    fs::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

fs::path home_folder() {
    if (auto path = absolute_env(L"USERPROFILE")) return *path;
    return known_folder(FOLDERID_Profile, "profile");
}

fs::path documents_folder() {
    return known_folder(FOLDERID_Documents, "Documents");
}

fs::path downloads_folder() {
    return known_folder(FOLDERID_Downloads, "Downloads");
}

// LOCALAPPDATA first, as the data folder's rules name it; the shell's
// answer when the variable is missing.
fs::path user_data_home() {
    if (auto path = absolute_env(L"LOCALAPPDATA")) return *path;
    return known_folder(FOLDERID_LocalAppData, "local application data");
}

fs::path user_state_home() {
    return user_data_home();
}

fs::path executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) throw windows_impl::last_windows_error("The program's own file is not known");
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return fs::canonical(fs::path(buffer));
}

}  // namespace tarnwick::platform
