/*
 * Trims and lowercases by ASCII rules alone, independent of the locale.
 */
#include "base/text_trim.h"

namespace tarnwick {

bool is_ascii_space(char c) {
    return ASCII_SPACE.find(c) != std::string_view::npos;
}

std::string_view trimmed_view(std::string_view text) {
    const auto first = text.find_first_not_of(ASCII_SPACE);
    // All white space or empty: an empty view at the end of `text`, still pointing into it.
    if (first == std::string_view::npos) return text.substr(text.size());
    const auto last = text.find_last_not_of(ASCII_SPACE);
    // " a b " has first 1 and last 3, giving "a b".
    return text.substr(first, last - first + 1);
}

std::string trimmed(std::string_view text) {
    return std::string(trimmed_view(text));
}

std::string ascii_lowercase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace tarnwick
