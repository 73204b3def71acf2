/*
 * Converts text between UTF-8 and UTF-16 and turns Windows error codes into exceptions. The two
 * jobs lean on each other: a failed conversion throws through last_windows_error, while error_text
 * uses narrow to bring the system's UTF-16 message back as UTF-8.
 */
#include "platform/windows/win32_text.h"

#include <windows.h>
// The other Windows headers need windows.h before them.

namespace tarnwick::platform::windows_impl {

std::wstring widen(const std::string& text) {
    // MultiByteToWideChar fails on a length of 0, so without this return empty text would throw.
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) throw last_windows_error("Text is not valid UTF-8");
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), length);
    return wide;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    // The first call only measures, the second fills. The length is passed explicitly, so no
    // terminator is counted and embedded nulls survive.
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) throw last_windows_error("Text is not valid UTF-16");
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string error_text(unsigned long code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores its own pointer in `buffer`, hence the cast and the
    // LocalFree below.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer) LocalFree(buffer);
    // "Access is denied.\r\n" becomes "Access is denied", so message() can append " (error 5)".
    while (!text.empty() &&
           (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    try {
        return narrow(text);
    } catch (const std::system_error&) {
        return {};
    }
}

namespace {

class WindowsCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "windows"; }
    // The cast back to unsigned shows an HRESULT such as 0x80070002, negative as an int, as
    // 2147942402.
    std::string message(int code) const override {
        std::string text = error_text(static_cast<unsigned long>(code));
        return (text.empty() ? std::string("Windows error") : text) + " (error " +
               std::to_string(static_cast<unsigned long>(code)) + ")";
    }
};

}  // namespace

const std::error_category& windows_category() noexcept {
    // Error categories compare by address, so there must be one instance.
    static const WindowsCategory category;
    return category;
}

std::system_error windows_error(unsigned long code, const std::string& what) {
    return std::system_error(static_cast<int>(code), windows_category(), what);
}

std::system_error last_windows_error(const std::string& what) {
    return windows_error(GetLastError(), what);
}

}  // namespace tarnwick::platform::windows_impl
