// Window identity on Windows: some screen readers pick their application
// scripts by the module that owns a window, which Windows derives from the
// window's instance handle (GWLP_HINSTANCE). Windows created by a toolkit in a
// library of its own would name that library; they are moved to the
// executable's module. With wxWidgets linked statically, as the program is
// built, both modules are the executable and nothing changes.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <wx/window.h>

#include <filesystem>

#include "platform/window_identity_platform.h"
#include "platform/windows/win32_text.h"

namespace tarnwick::platform {
namespace {

// The module that holds the toolkit's window code: the one containing this
// function's toolkit call site is enough, as both are linked into one image
// or into the same library.
HMODULE toolkit_module() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&wxWindowBase::FindFocus), &module))
        throw WindowIdentityError(
            windows_impl::last_windows_error("The toolkit's module is not known").what());
    return module;
}

HMODULE executable_module() {
    HMODULE module = GetModuleHandleW(nullptr);
    if (module == nullptr)
        throw WindowIdentityError(
            windows_impl::last_windows_error("The program's module is not known").what());
    return module;
}

struct Rewrite {
    HINSTANCE from;
    HINSTANCE to;
    DWORD failure = 0;
};

void rewrite(HWND window, Rewrite& job) {
    if (reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)) != job.from) return;
    SetLastError(0);
    if (SetWindowLongPtrW(window, GWLP_HINSTANCE, reinterpret_cast<LONG_PTR>(job.to)) == 0 &&
        GetLastError() != 0 && job.failure == 0)
        job.failure = GetLastError();
}

BOOL CALLBACK rewrite_child(HWND child, LPARAM data) {
    rewrite(child, *reinterpret_cast<Rewrite*>(data));
    return TRUE;  // one child's failure does not stop the others
}

// The file stem ("Tarnwick") of the module Windows names for `window`.
std::string module_stem(HWND window) {
    std::wstring path(32768, L'\0');
    const UINT length = GetWindowModuleFileNameW(window, path.data(), static_cast<UINT>(path.size()));
    if (length == 0)
        throw WindowIdentityError(
            windows_impl::last_windows_error("Windows names no module for the window").what());
    path.resize(length);
    return windows_impl::narrow(std::filesystem::path(path).stem().wstring());
}

}  // namespace

void prepare_program_identity(const std::string&) noexcept {}

void apply_program_identity(const std::string&) {
    // Both handles must be known before the filter is worth installing.
    toolkit_module();
    executable_module();
}

void apply_window_identity(wxWindow* top_level, const std::string&) {
    HWND window = top_level != nullptr ? static_cast<HWND>(top_level->GetHWND()) : nullptr;
    if (window == nullptr) return;
    Rewrite job{reinterpret_cast<HINSTANCE>(toolkit_module()),
                reinterpret_cast<HINSTANCE>(executable_module())};
    if (job.from == job.to) return;
    rewrite(window, job);
    EnumChildWindows(window, rewrite_child, reinterpret_cast<LPARAM>(&job));
    if (job.failure != 0)
        throw WindowIdentityError(
            windows_impl::windows_error(job.failure, "A window kept its module").what());
}

// The running executable's file stem, which Windows and screen readers show
// as the program.
std::string program_identity() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return windows_impl::narrow(std::filesystem::path(std::wstring(path, length)).stem().wstring());
}

// On Windows a window's identity is its module: the stem of the module that
// Windows reports for the window and for every native window inside it, or
// the first other one found.
std::string window_class(wxWindow* top_level) {
    HWND window = top_level != nullptr ? static_cast<HWND>(top_level->GetHWND()) : nullptr;
    if (window == nullptr) return {};
    const std::string own = module_stem(window);
    struct Search {
        std::string own;
        std::string other;
        std::string error;
    } search{own, {}, {}};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            auto& found = *reinterpret_cast<Search*>(data);
            try {
                const std::string stem = module_stem(child);
                if (stem != found.own) found.other = stem;
            } catch (const std::exception& error) {
                found.error = error.what();
            }
            return found.other.empty() && found.error.empty();
        },
        reinterpret_cast<LPARAM>(&search));
    if (!search.error.empty()) throw WindowIdentityError(search.error);
    return search.other.empty() ? own : search.other;
}

}  // namespace tarnwick::platform
