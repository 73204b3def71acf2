#include "service/preset_record.h"

#include <glib.h>

#include <algorithm>
#include <regex>

namespace tarnwick {

namespace {

using nlohmann::json;

// Truthiness as the service's loosely typed records need it.
bool truthy(const json& value) {
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer() || value.is_number_unsigned()) return value.get<long long>() != 0;
    if (value.is_number_float()) return value.get<double>() != 0.0;
    if (value.is_string()) return !value.get<std::string>().empty();
    return !value.empty();
}

std::string as_text(const json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

std::string lower_ascii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<std::string> first_present(const json& object, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        auto it = object.find(name);
        if (it != object.end() && truthy(*it)) return as_text(*it);
    }
    return std::nullopt;
}

bool multitrack_flag(const json& object) {
    for (const char* name : {"is_multitrack", "IsMultitrack"}) {
        auto it = object.find(name);
        if (it == object.end()) continue;
        if (it->is_string()) return lower_ascii(trim(it->get<std::string>())) == "true";
        return truthy(*it);
    }
    return false;
}

std::optional<json> speech_recognition(const json& value) {
    if (!value.is_object()) return std::nullopt;
    json result = json::object();
    for (const char* name : {"type", "uuid", "language"}) {
        auto it = value.find(name);
        if (it != value.end() && it->is_string() && !trim(it->get<std::string>()).empty()) result[name] = *it;
    }
    auto shownotes = value.find("shownotes");
    if (shownotes != value.end() && shownotes->is_boolean()) result["shownotes"] = *shownotes;
    return result;
}

std::optional<std::vector<json>> output_files(const json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<json> result;
    for (const auto& entry : value) {
        if (!entry.is_object()) continue;
        auto format = entry.find("format");
        if (format == entry.end() || !format->is_string()) continue;
        json file = {{"format", *format}};
        auto ending = entry.find("ending");
        if (ending != entry.end() && ending->is_string()) file["ending"] = *ending;
        result.push_back(std::move(file));
    }
    return result;
}

std::optional<PresetRecord> from_object(const json& object) {
    auto name = first_present(object, {"preset_name", "Name", "name"});
    auto uuid = first_present(object, {"uuid", "Uuid"});
    if (!name || !uuid) return std::nullopt;
    PresetRecord record{*name, *uuid, multitrack_flag(object), std::nullopt, std::nullopt, std::nullopt};
    if (auto it = object.find("algorithms"); it != object.end() && it->is_object()) record.algorithms = *it;
    if (auto it = object.find("speech_recognition"); it != object.end()) {
        record.speech_recognition = speech_recognition(*it);
    }
    if (auto it = object.find("output_files"); it != object.end()) record.output_files = output_files(*it);
    return record;
}

std::optional<std::string> legacy_value(const std::string& text, const std::string& key) {
    // The key at the start, or after "{", "@" or ";", with any white space between.
    const std::regex pattern("(?:^|[{@;])\\s*" + key + "=([^;}]+)", std::regex::icase);
    std::smatch match;
    if (!std::regex_search(text, match, pattern)) return std::nullopt;
    std::string value = trim(match[1].str());
    if (value.empty()) return std::nullopt;
    return value;
}

std::optional<PresetRecord> from_legacy_text(const std::string& text) {
    auto name = legacy_value(text, "Name");
    auto uuid = legacy_value(text, "Uuid");
    if (!name || !uuid) return std::nullopt;
    const std::regex flag("(?:^|[{@;])\\s*IsMultitrack=(True|False)", std::regex::icase);
    std::smatch match;
    const bool multitrack = std::regex_search(text, match, flag) && lower_ascii(match[1].str()) == "true";
    return PresetRecord{*name, *uuid, multitrack, std::nullopt, std::nullopt, std::nullopt};
}

std::string case_folded(const std::string& text) {
    gchar* folded = g_utf8_casefold(text.c_str(), static_cast<gssize>(text.size()));
    if (!folded) return text;
    std::string result(folded);
    g_free(folded);
    return result;
}

}  // namespace

std::optional<PresetRecord> normalize_preset(const json& element) {
    if (element.is_object()) {
        if (auto record = from_object(element)) return record;
    }
    return from_legacy_text(element.is_string() ? element.get<std::string>() : element.dump());
}

void sort_presets(std::vector<PresetRecord>& presets) {
    std::vector<std::pair<std::string, PresetRecord>> keyed;
    keyed.reserve(presets.size());
    for (auto& preset : presets) keyed.emplace_back(case_folded(preset.preset_name), std::move(preset));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    presets.clear();
    for (auto& entry : keyed) presets.push_back(std::move(entry.second));
}

}  // namespace tarnwick
