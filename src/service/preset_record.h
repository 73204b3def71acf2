#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// A preset of the account, normalised from the service's record. Value type.
struct PresetRecord {
    std::string preset_name;
    std::string uuid;  // empty only for the program's own "no preset" entry
    bool is_multitrack = false;
    std::optional<nlohmann::json> algorithms;                 // present when the service sent an object
    std::optional<nlohmann::json> speech_recognition;         // type, uuid, language, shownotes
    std::optional<std::vector<nlohmann::json>> output_files;  // {format[, ending]} each

    bool operator==(const PresetRecord&) const = default;
};

// Normalises one element of the service's preset list: an object with the
// service's members (or their capitalised variants), or the legacy text form
// "@{Name=...; Uuid=...; IsMultitrack=True}". Returns nothing when the element
// names no preset and identifier. Never throws for any JSON value.
std::optional<PresetRecord> normalize_preset(const nlohmann::json& element);

// Sorts by name, compared case-insensitively with Unicode case folding; equal
// names keep their order.
void sort_presets(std::vector<PresetRecord>& presets);

}  // namespace tarnwick
