// Key protection on Windows: Data Protection (DPAPI) for the current user,
// and the one-time take-over of the key file older versions wrote through
// PowerShell's ConvertTo-SecureString.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <wincrypt.h>

#include <stdexcept>

#include "base/text_trim.h"
#include "platform/key_protection.h"
#include "platform/windows/dpapi.h"
#include "platform/windows/process_capture.h"
#include "platform/windows/win32_text.h"

namespace fs = std::filesystem;

namespace tarnwick::platform {
namespace windows_impl {
namespace {

// Frees the system's output buffer whatever happens to its bytes afterwards.
struct LocalBuffer {
    DATA_BLOB blob{};
    ~LocalBuffer() {
        if (blob.pbData) {
            SecureZeroMemory(blob.pbData, blob.cbData);
            LocalFree(blob.pbData);
        }
    }
};

DATA_BLOB as_blob(const void* data, size_t size) {
    return DATA_BLOB{static_cast<DWORD>(size), static_cast<BYTE*>(const_cast<void*>(data))};
}

}  // namespace

std::vector<unsigned char> dpapi_protect(const std::string& value, const std::string& entropy) {
    DATA_BLOB input = as_blob(value.data(), value.size());
    DATA_BLOB extra = as_blob(entropy.data(), entropy.size());
    LocalBuffer output;
    if (!CryptProtectData(&input, nullptr, entropy.empty() ? nullptr : &extra, nullptr, nullptr, 0,
                          &output.blob))
        throw last_windows_error("Windows could not protect the key");
    return {output.blob.pbData, output.blob.pbData + output.blob.cbData};
}

std::string dpapi_unprotect(const std::vector<unsigned char>& blob, const std::string& entropy) {
    DATA_BLOB input = as_blob(blob.data(), blob.size());
    DATA_BLOB extra = as_blob(entropy.data(), entropy.size());
    LocalBuffer output;
    if (!CryptUnprotectData(&input, nullptr, entropy.empty() ? nullptr : &extra, nullptr, nullptr, 0,
                            &output.blob))
        throw last_windows_error("Windows could not unprotect the key");
    return {reinterpret_cast<const char*>(output.blob.pbData), output.blob.cbData};
}

}  // namespace windows_impl

std::vector<unsigned char> protect(const std::string& value) {
    return windows_impl::dpapi_protect(value);
}

std::string unprotect(const std::vector<unsigned char>& data) {
    return windows_impl::dpapi_unprotect(data);
}

namespace {

constexpr auto POWERSHELL_LIMIT = std::chrono::seconds(15);

// A PowerShell single-quoted literal: only the quote itself needs doubling.
std::wstring single_quoted(const std::wstring& text) {
    std::wstring quoted = L"'";
    for (wchar_t c : text) {
        quoted += c;
        if (c == L'\'') quoted += L'\'';
    }
    return quoted + L"'";
}

fs::path powershell_path() {
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        throw windows_impl::last_windows_error("The system folder is not known");
    return fs::path(system) / L"WindowsPowerShell" / L"v1.0" / L"powershell.exe";
}

}  // namespace

std::optional<std::string> read_legacy_key(const fs::path& legacy_file) {
    // The secure string was protected for this user, so ConvertTo-SecureString
    // needs no key; the plain text lives only in an unmanaged BSTR that is
    // zeroed before it is freed.
    const std::wstring command =
        L"[Console]::OutputEncoding = [Text.Encoding]::UTF8; $b = [IntPtr]::Zero; "
        L"try { $s = ConvertTo-SecureString -String (Get-Content -LiteralPath " +
        single_quoted(legacy_file.wstring()) +
        L" -Raw).Trim(); $b = [Runtime.InteropServices.Marshal]::SecureStringToBSTR($s); "
        L"[Console]::Out.Write([Runtime.InteropServices.Marshal]::PtrToStringBSTR($b)) } "
        L"finally { if ($b -ne [IntPtr]::Zero) { [Runtime.InteropServices.Marshal]::ZeroFreeBSTR($b) } }";
    windows_impl::CapturedRun run = windows_impl::run_captured(
        powershell_path(), {L"-NoProfile", L"-NonInteractive", L"-Command", command}, POWERSHELL_LIMIT);
    std::optional<std::string> key;
    if (run.exit_code == 0 && !trimmed_view(run.output).empty()) key = trimmed(run.output);
    SecureZeroMemory(run.output.data(), run.output.size());
    return key;
}

}  // namespace tarnwick::platform
