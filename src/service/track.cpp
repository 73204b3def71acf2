/*
 * Describes one multitrack input twice: as a line of text for a person and as JSON for the
 * service. In both, a filled-in "compressor" entry in `algorithms` wins over the compressor field.
 * What is left to the preset is named as such in the text and omitted from the JSON.
 */
#include "service/track.h"

namespace tarnwick {

namespace {

std::string role_text(const std::string& role) {
    if (role == "auto") return "automatic role";
    if (role == "foreground") return "foreground";
    if (role == "background") return "background";
    if (role == "ducking") return "ducking background";
    if (role == "unchanged") return "unchanged";
    return "preset role";
}

// dump() would put quotation marks around a string, so strings are taken out directly.
std::string json_text(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

bool non_empty(const nlohmann::json& value) {
    if (value.is_null()) return false;
    if (value.is_string()) return !value.get<std::string>().empty();
    return true;
}

}  // namespace

std::string Track::display_name() const {
    std::string compressor_text = "preset compression";
    // contains comes first because operator[] on a const object must not be given a missing key.
    if (algorithms.is_object() && algorithms.contains("compressor") && non_empty(algorithms["compressor"])) {
        compressor_text = json_text(algorithms["compressor"]);
    } else if (!compressor.empty()) {
        compressor_text = compressor;
    }
    // Tests for presence, not for zero, so a gain of 0 reads "0 dB".
    const std::string gain_text = gain ? std::to_string(*gain) + " dB" : "preset gain";
    const std::size_t settings = algorithms.is_object() ? algorithms.size() : 0;
    const std::string processing =
        settings == 0 ? "preset processing" : std::to_string(settings) + " custom processing settings";
    return identifier + "; " + role_text(role) + "; " + compressor_text + "; " + gain_text + "; " +
           processing + "; " + path.filename().string();
}

nlohmann::json Track::to_json() const {
    nlohmann::json object = {{"type", "multitrack"}, {"id", identifier}};
    nlohmann::json settings = nlohmann::json::object();
    if (!role.empty()) settings["backforeground"] = role;
    if (!compressor.empty()) settings["compressor"] = compressor;
    if (gain) settings["gain"] = *gain;
    if (algorithms.is_object()) {
        // Copied last so that these entries replace the fields above: gain 3 with an own "gain" of
        // 5 sends 5.
        for (const auto& [key, value] : algorithms.items()) settings[key] = value;
    }
    if (!settings.empty()) object["algorithms"] = settings;
    return object;
}

}  // namespace tarnwick
