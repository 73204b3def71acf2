/*
 * Reads saved programme details defensively: a root, member or value of an unexpected JSON type
 * gives an empty string, so a caller can show the result without checking it first. Typed episode
 * numbers and cover file names are tested here as well, and nothing is kept between calls.
 */
#include "choices/programme_fields.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "base/text_trim.h"

namespace tarnwick {

std::optional<long long> parse_episode_number(const std::string& text) {
    // Only ASCII digits pass, whatever the locale, so a sign, a space or a decimal point is
    // refused before any conversion.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "007" gives 7, "0" fails the lower limit, and a run of twenty nines overflows long long,
    // which from_chars reports as an error.
    if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
    return value;
}

std::string programme_field_text(const ProgrammeDetails& details, std::string_view key) {
    if (!details.is_object()) return {};
    const auto metadata = details.find("metadata");
    if (metadata == details.end() || !metadata->is_object()) return {};
    const auto value = metadata->find(std::string(key));
    if (value == metadata->end()) return {};
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number()) return value->dump();
    return {};
}

std::string programme_image(const ProgrammeDetails& details) {
    if (!details.is_object()) return {};
    const auto image = details.find("image");
    return image != details.end() && image->is_string() ? image->get<std::string>() : std::string();
}

bool has_artwork_extension(const std::filesystem::path& path) {
    const std::string extension = ascii_lowercase(path.extension().string());
    return extension == ".jpg" || extension == ".jpeg" || extension == ".png";
}

}  // namespace tarnwick
