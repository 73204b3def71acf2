/*
 * Turns loosely typed JSON elements into PresetRecord values and sorts them by name. An object is
 * first read member by member; if that yields no name or identifier, or the element is not an
 * object, its text is scanned for the legacy key=value form. Both paths give nothing unless name
 * and identifier are found. Optional members of the wrong type are dropped without rejecting the
 * record.
 */
#include "service/preset_record.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "base/text_trim.h"
#include "platform/text_fold.h"

namespace tarnwick {

namespace {

using nlohmann::json;

// Truthiness as the service's loosely typed records need it.
bool truthy(const json& value) {
    // Null, false, zero, an empty string and an empty array or object count as absent; the string
    // "0" counts as present.
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer() || value.is_number_unsigned()) return value.get<long long>() != 0;
    if (value.is_number_float()) return value.get<double>() != 0.0;
    if (value.is_string()) return !value.get<std::string>().empty();
    return !value.empty();
}

std::string as_text(const json& value) {
    // dump would put quotes around a string, so strings are taken directly; the number 12 becomes
    // "12".
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string lower_ascii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A member that is present but not truthy does not stop the search: an empty "preset_name" beside
// "Name": "Talk" gives "Talk".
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
        // The first name present decides, even when its value is null. Strings are compared as
        // text because "false" is not empty and would pass truthy; so " True " gives true and the
        // string "1" false, while the number 1 gives true.
        if (it->is_string()) return lower_ascii(trimmed(it->get<std::string>())) == "true";
        return truthy(*it);
    }
    return false;
}

std::optional<json> speech_recognition(const json& value) {
    if (!value.is_object()) return std::nullopt;
    // An object without usable members still gives an empty object; nothing is returned only for a
    // value that is no object.
    json result = json::object();
    for (const char* name : {"type", "uuid", "language"}) {
        auto it = value.find(name);
        // Trimming only tests for blankness; the value is kept as it was sent.
        if (it != value.end() && it->is_string() && !trimmed(it->get<std::string>()).empty())
            result[name] = *it;
    }
    auto shownotes = value.find("shownotes");
    if (shownotes != value.end() && shownotes->is_boolean()) result["shownotes"] = *shownotes;
    return result;
}

std::optional<std::vector<json>> output_files(const json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<json> result;
    for (const auto& entry : value) {
        // Entries without a text format are skipped one by one, so an array with no usable entry
        // gives an empty list, not nullopt.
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
    // The values follow the order of the fields in PresetRecord, so reordering that struct means
    // changing this line and from_legacy_text.
    PresetRecord record{*name, *uuid, multitrack_flag(object), std::nullopt, std::nullopt, std::nullopt};
    if (auto it = object.find("algorithms"); it != object.end() && it->is_object()) record.algorithms = *it;
    if (auto it = object.find("speech_recognition"); it != object.end()) {
        record.speech_recognition = speech_recognition(*it);
    }
    if (auto it = object.find("output_files"); it != object.end()) record.output_files = output_files(*it);
    return record;
}

bool starts_with_ignoring_case(std::string_view text, std::size_t at, std::string_view prefix) {
    // Needs at <= text.size(), or the unsigned subtraction wraps round. Callers pass either a
    // position in the text or one just past an "=", which is at most the end.
    if (text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

// Where the text after the first "{key}=" stands that opens the text or
// follows "{", "@" or ";" (white space between allowed) and `accept` takes;
// npos when there is none. A single linear scan: the text comes from the
// service and may be very long.
template <typename Accept>
std::size_t find_legacy_key(std::string_view text, std::string_view key, Accept accept) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        // The size test comes before the index, so a key that ends the text is not read past.
        if (!starts_with_ignoring_case(text, at, key) || text.size() - at <= key.size() ||
            text[at + key.size()] != '=') {
            continue;
        }
        // Walks back to what stands before the key, so "Name" is not found inside "PresetName=".
        // In "@{Name=Talk; Uuid=a1}" Uuid starts at 13, the walk passes the space at 12 and stops
        // after the ";" at 11, and the value starts at 18.
        std::size_t before = at;
        while (before > 0 && is_ascii_space(text[before - 1])) --before;
        if (before > 0 && text[before - 1] != '{' && text[before - 1] != '@' && text[before - 1] != ';')
            continue;
        const std::size_t value = at + key.size() + 1;
        if (accept(value)) return value;
    }
    return std::string_view::npos;
}

// The value after "{key}=" up to the next ";" or "}" (at least one character),
// trimmed; nothing when it is blank.
std::optional<std::string> legacy_value(std::string_view text, std::string_view key) {
    const std::size_t value = find_legacy_key(text, key, [text](std::size_t start) {
        // An empty value such as "Name=;" is passed over and the scan goes on to a later key. A
        // value of spaces is accepted here and ends as nothing after trimming, with no further
        // search.
        return start < text.size() && text[start] != ';' && text[start] != '}';
    });
    if (value == std::string_view::npos) return std::nullopt;
    const std::size_t end = text.find_first_of(";}", value);
    // Without a closing ";" or "}" the value runs to the end of the text.
    std::string found = trimmed(text.substr(value, end == std::string_view::npos ? end : end - value));
    if (found.empty()) return std::nullopt;
    return found;
}

std::optional<PresetRecord> from_legacy_text(std::string_view text) {
    auto name = legacy_value(text, "Name");
    auto uuid = legacy_value(text, "Uuid");
    if (!name || !uuid) return std::nullopt;
    // Other values, such as "IsMultitrack=1", are passed over; when no true or false is found the
    // flag is false.
    const std::size_t flag = find_legacy_key(text, "IsMultitrack", [text](std::size_t value) {
        return starts_with_ignoring_case(text, value, "true") ||
               starts_with_ignoring_case(text, value, "false");
    });
    const bool multitrack = flag != std::string_view::npos && starts_with_ignoring_case(text, flag, "true");
    return PresetRecord{*name, *uuid, multitrack, std::nullopt, std::nullopt, std::nullopt};
}

}  // namespace

std::optional<PresetRecord> normalize_preset(const json& element) {
    if (element.is_object()) {
        if (auto record = from_object(element)) return record;
    }
    // The string is scanned raw, because dump would put a quote before its first character and a
    // text opening with "Name=" would no longer match.
    if (element.is_string()) return from_legacy_text(element.get_ref<const std::string&>());
    // Objects that gave no record also arrive here, so legacy text held in one of their members,
    // as in {"x":"@{Name=Talk; Uuid=a1}"}, is still found.
    return from_legacy_text(element.dump());
}

void sort_presets(std::vector<PresetRecord>& presets) {
    std::vector<std::pair<std::string, PresetRecord>> keyed;
    keyed.reserve(presets.size());
    for (auto& preset : presets)
        keyed.emplace_back(platform::case_folded(preset.preset_name), std::move(preset));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    presets.clear();
    for (auto& entry : keyed) presets.push_back(std::move(entry.second));
}

}  // namespace tarnwick
