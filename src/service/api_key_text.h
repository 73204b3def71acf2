#pragma once

#include <algorithm>
#include <string_view>

namespace tarnwick {

// Whether `api_key` can travel in an HTTP header: printable ASCII only, so a
// pasted line break can never start a header of its own. Never throws.
inline bool is_valid_api_key(std::string_view api_key) {
    return std::all_of(api_key.begin(), api_key.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

// Why a key was refused when it was saved.
inline constexpr const char* INVALID_API_KEY_TEXT =
    "An API key holds only ASCII letters, digits and punctuation, and this one holds a line break, "
    "a tab or another character that cannot be sent.";

// Why a client could not be made for the saved key.
inline constexpr const char* INVALID_SAVED_API_KEY_MESSAGE =
    "The saved API key holds a line break or another character that cannot be sent to Auphonic. "
    "Save the key again in Options.";

}  // namespace tarnwick
