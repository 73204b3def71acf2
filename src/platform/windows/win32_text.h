#pragma once

// UTF-8 and UTF-16 conversion and Windows error texts for the Win32 files of
// the platform layer. Windows headers stay out of this header.

#include <string>
#include <system_error>

namespace tarnwick::platform::windows_impl {

// Throw std::system_error on text that is not valid UTF-8 or UTF-16.
std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);

// The system's own description of a Windows error code, without the trailing
// line break ("" when Windows has none).
std::string error_text(unsigned long code);

// Windows error codes; message() is the system's text followed by "(error {code})".
const std::error_category& windows_category() noexcept;

// A std::system_error for `code`, whose what() is "{what}: {Windows text} (error {code})".
std::system_error windows_error(unsigned long code, const std::string& what);

// The same for the calling thread's last Windows error.
std::system_error last_windows_error(const std::string& what);

}  // namespace tarnwick::platform::windows_impl
