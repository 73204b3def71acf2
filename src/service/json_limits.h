#pragma once

#include <cstddef>
#include <string_view>

namespace tarnwick {

// Deepest nesting of arrays and objects accepted in JSON from outside the
// program. The JSON library copies, compares and prints values recursively, so
// a reply nested thousands deep would overflow the stack; real replies stay
// below ten levels.
inline constexpr std::size_t MAX_JSON_DEPTH = 64;

// Whether the arrays and objects of the JSON text `text` nest at most
// `limit` deep. Brackets inside strings do not count. Linear in the text, no
// recursion; says nothing about whether the text is valid JSON. Never throws.
bool json_nesting_within(std::string_view text, std::size_t limit = MAX_JSON_DEPTH);

}  // namespace tarnwick
