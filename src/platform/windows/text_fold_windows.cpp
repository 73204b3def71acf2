

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <vector>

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

std::vector<std::string> folded_words(const std::string& text) {
    // Without MB_ERR_INVALID_CHARS, invalid sequences become U+FFFD.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    const std::string folded = case_folded(windows_impl::narrow(wide));
    const std::wstring letters = windows_impl::widen(folded);
    std::vector<std::string> words;
    std::wstring word;
    auto end_word = [&] {
        if (!word.empty()) words.push_back(windows_impl::narrow(word));
        word.clear();
    };
    for (const wchar_t c : letters) {
        // A surrogate pair is one character outside the Basic Multilingual
        // Plane; IsCharAlphaNumericW cannot classify it, so it separates.
        if (c == L'_' || ((c < 0xD800 || c > 0xDFFF) && IsCharAlphaNumericW(c))) {
            word += c;
        } else {
            end_word();
        }
    }
    end_word();
    return words;
}

}  // namespace tarnwick::platform
