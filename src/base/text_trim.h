#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// ASCII white space: space, tab, line feed, vertical tab, form feed and
// carriage return. Other bytes, those of UTF-8 characters included, are never
// white space here, so trimming cannot cut a character apart.
inline constexpr std::string_view ASCII_SPACE = " \t\n\v\f\r";

// Pure; any thread.
bool is_ascii_space(char c);

// `text` without ASCII white space at either end. The view refers to `text`.
std::string_view trimmed_view(std::string_view text);
std::string trimmed(std::string_view text);

// `text` with ASCII capitals made small; other bytes unchanged.
std::string ascii_lowercase(std::string text);

}  // namespace tarnwick
