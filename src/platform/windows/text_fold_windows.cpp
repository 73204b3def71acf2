

#include <windows.h>
// The other Windows headers need windows.h before them.

#include "platform/text_fold.h"
#include "platform/windows/win32_text.h"

namespace tarnwick::platform {

// Windows has no full case folding ("ß" stays "ß"); the invariant locale's
// lower case with linguistic casing is the nearest it offers.
std::string case_folded(const std::string& text) {
    try {
        const std::wstring wide = windows_impl::widen(text);
        if (wide.empty()) return text;
        const DWORD flags = LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING;
        const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, flags, wide.data(),
                                         static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr, 0);
        if (length <= 0) return text;
        std::wstring lower(static_cast<size_t>(length), L'\0');
        LCMapStringEx(LOCALE_NAME_INVARIANT, flags, wide.data(), static_cast<int>(wide.size()), lower.data(),
                      length, nullptr, nullptr, 0);
        return windows_impl::narrow(lower);
    } catch (const std::system_error&) {
        return text;
    }
}

}  // namespace tarnwick::platform
