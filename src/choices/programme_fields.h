#pragma once

// The programme information fields and the rules that turn what the user
// typed into ProgrammeDetails. Everything here is immutable data or a pure
// function: safe on any thread.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "service/service_types.h"

namespace tarnwick {

// One metadata field of the programme information.
struct ProgrammeField {
    std::string_view key;    // the member of `metadata`
    std::string_view label;  // visible label (with a colon added) and accessible name
    std::string_view help;   // without the closing PROGRAMME_FIELD_HELP_END
};

// The six fields in the dialog's order.
inline constexpr std::array<ProgrammeField, 6> PROGRAMME_FIELDS = {{
    {"artist", "Author or presenter",
     "The person or people who made or present this programme. This can appear in an audio player."},
    {"album", "Series or album",
     "The series this recording belongs to, such as a podcast or an audiobook title."},
    {"subtitle", "Short programme description",
     "A short description of this episode. The main production title is entered in the main window."},
    {"summary", "Programme description",
     "Describe what the programme contains. This text may be included in the finished file."},
    {"track", "Episode or track number",
     "An optional whole number, such as 12. Leave blank when no number is wanted."},
    {"url", "Programme website",
     "An optional website address associated with this recording. Include https:// at the start."},
}};

// Follows every field's help text.
inline constexpr std::string_view PROGRAMME_FIELD_HELP_END = " Leave blank to keep any existing information.";

// The episode number that `text` (already trimmed) stands for: decimal digits
// only, 1 or more, leading zeros dropped. Nothing for anything else, and for a
// number too large to be stored as a JSON integer.
std::optional<long long> parse_episode_number(const std::string& text);

// The text a saved metadata value is shown as: strings unchanged, numbers
// written out, anything else empty.
std::string programme_field_text(const ProgrammeDetails& details, std::string_view key);

// The saved cover path, or empty.
std::string programme_image(const ProgrammeDetails& details);

// True when `path`'s extension is .jpg, .jpeg or .png in any case.
bool has_artwork_extension(const std::filesystem::path& path);

}  // namespace tarnwick
