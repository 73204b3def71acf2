// Opening a file or folder with its associated program through the shell.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <objbase.h>
#include <shellapi.h>

#include <stdexcept>

#include "platform/shell_open.h"
#include "platform/windows/win32_text.h"

namespace tarnwick::platform {
namespace {

std::string shell_failure(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return "The location could not be found.";
        case ERROR_NO_ASSOCIATION:
            return "No program on this computer is set up to open it.";
        default: {
            std::string text = windows_impl::error_text(error);
            return text.empty() ? "Windows could not open it (error " + std::to_string(error) + ")."
                                : text + ".";
        }
    }
}

}  // namespace

void open_with_default_program(const std::filesystem::path& target) {
    const std::wstring path = target.wstring();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOASYNC: the call returns once the shell has handed the file over, so
    // a failure is reported here rather than in a dialog of the shell's own.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = nullptr;  // the default verb: "open" for files, explore for folders
    info.lpFile = path.c_str();
    info.nShow = SW_SHOWNORMAL;
    // ShellExecuteEx may need COM for some handlers; an apartment the caller
    // already set up is kept.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const BOOL opened = ShellExecuteExW(&info);
    const DWORD error = GetLastError();
    if (SUCCEEDED(com)) CoUninitialize();
    if (!opened) throw std::runtime_error(shell_failure(error));
}

}  // namespace tarnwick::platform
