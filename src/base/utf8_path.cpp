#include "base/utf8_path.h"

#include <string>

namespace tarnwick {

std::filesystem::path path_from_utf8(std::string_view text) {
    // A char8_t string is UTF-8 by its type, so the library converts it to
    // the native encoding (UTF-16 on Windows) without consulting a locale.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace tarnwick
