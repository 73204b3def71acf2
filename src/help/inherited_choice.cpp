/*
 * Translates a preset's saved JSON values into the choice label that a dialog would show for the
 * same setting. inherited_choice finds the rule for a topic label in a static table and runs it;
 * the rules read their values through number, boolean, text and by_text, which turn a missing or
 * wrongly typed value into an empty result instead of an error. Labels such as "40 percent", "-16
 * LUFS", "12 dB" and "Auto" have the form that rule_note in help_topics.cpp recognises, so their
 * wording must stay in step with it.
 */
#include "help/inherited_choice.h"

#include <cstdio>
#include <functional>
#include <map>

namespace tarnwick {

namespace {

using Json = nlohmann::json;

// A JSON integer or real, never a boolean or a numeric string.
std::optional<double> number(const Json& settings, const char* key) {
    const auto found = settings.find(key);
    if (found == settings.end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
}

std::optional<bool> boolean(const Json& settings, const char* key) {
    const auto found = settings.find(key);
    if (found == settings.end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

// Absent and non-string values both come back as an empty string. The callers compare it with
// non-empty method names, so it ends as no label.
std::string text(const Json& settings, const char* key) {
    const auto found = settings.find(key);
    if (found == settings.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

// Shortest general form: at most six significant digits, no trailing zeros.
std::string format_number(double value) {
    // %g with its default precision needs far less than 32 characters, even with sign and
    // exponent. -16.0 prints as "-16" and 12.5 as "12.5".
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::optional<std::string> by_text(const Json& settings, const char* key,
                                   const std::map<std::string, std::string>& labels) {
    // A value that is not in the table gives nothing, so a method name new to this code is never
    // shown under a wrong label.
    const auto found = labels.find(text(settings, key));
    if (found == labels.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> switch_label(const Json& settings, const char* key) {
    const auto value = boolean(settings, key);
    if (!value) return std::nullopt;
    return *value ? "Enabled" : "Disabled";
}

std::optional<std::string> denoising_method(const Json& settings) {
    const auto denoise = boolean(settings, "denoise");
    if (!denoise) return std::nullopt;
    // A false switch settles the answer before the method is read, so a method still stored beside
    // it has no effect.
    if (!*denoise) return "Off";
    return by_text(settings, "denoisemethod",
                   {{"dynamic", "Dynamic denoiser; keeps voice and music"},
                    {"speech_isolation", "Speech isolation; removes music and ambience"},
                    {"static", "Static denoiser; keeps music and ambience"},
                    {"classic", "Classic denoiser; uses quiet sections"}});
}

std::optional<std::string> filtering(const Json& settings) {
    const auto on = boolean(settings, "filtering");
    if (!on) return std::nullopt;
    // As with denoising, the switch outranks any stored filter method.
    if (!*on) return "Disable filtering";
    return by_text(settings, "filtermethod",
                   {{"hipfilter", "High-pass filter"},
                    {"autoeq", "Voice AutoEQ"},
                    {"bwe", "Voice AutoEQ plus bandwidth extension"},
                    {"studiovoice", "Studio Voice Beta; may alter voices"}});
}

std::optional<std::string> leveler_strength(const Json& settings) {
    const auto value = number(settings, "levelerstrength");
    // Both ends are allowed: 0 gives "0 percent" and 100 gives "100 percent", the two values
    // percent_note treats specially.
    if (!value || *value < 0 || *value > 100) return std::nullopt;
    return format_number(*value) + " percent";
}

std::optional<std::string> target_loudness(const Json& settings) {
    const auto value = number(settings, "loudnesstarget");
    const std::string method = text(settings, "loudnessmethod");
    // The range includes -31 and -13. It is checked before the method, which then supplies the
    // unit: -16 with "program" gives "-16 LUFS", -20 with "rms" gives "-20 dB RMS". With no known
    // method the unit is unknown, so there is no label.
    if (!value || *value < -31 || *value > -13) return std::nullopt;
    if (method == "rms") return format_number(*value) + " dB RMS";
    if (method == "dialog" || method == "program") return format_number(*value) + " LUFS";
    return std::nullopt;
}

std::optional<std::string> reduction_amount(const Json& settings, const char* key, bool noise) {
    const auto value = number(settings, key);
    if (!value) return std::nullopt;
    // -1 is the stored form of off and must be tested before the general negative case, which
    // rejects values such as -2. Positive amounts have no upper limit here: 12 gives "12 dB".
    if (*value == -1) return "Off";
    if (*value > 0) return format_number(*value) + " dB";
    if (*value < 0) return std::nullopt;
    // Zero means the method's own default, whose name depends on the method.
    const std::string method = text(settings, "denoisemethod");
    // The noise flag keeps "Auto" to the noise amount. A reverb or breath amount of zero beside
    // the classic method matches neither line and gives nothing.
    if (noise && method == "classic") return "Auto";
    if (method == "static" || method == "dynamic" || method == "speech_isolation") return "Full";
    return std::nullopt;
}

std::optional<std::string> hum(const Json& settings) {
    // An empty optional never equals a number, so a missing amount simply falls through to the
    // frequency. An amount of -1 wins over any stored frequency.
    if (number(settings, "dehumamount") == -1.0) return "Off";
    const auto frequency = number(settings, "dehum");
    if (frequency == 0.0) return "Auto frequency";
    if (frequency == 50.0) return "50 hertz";
    if (frequency == 60.0) return "60 hertz";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> inherited_choice(const std::string& label, const nlohmann::json& settings) {
    // The rules look up keys by name, so anything but an object, null included, is turned away
    // first.
    if (!settings.is_object()) return std::nullopt;
    using Rule = std::function<std::optional<std::string>(const Json&)>;
    // Built on the first call and shared afterwards; the language makes that initialisation
    // thread-safe. The keys must equal the topic labels exactly, including case, or the lookup
    // below finds no rule.
    static const std::map<std::string, Rule> RULES = {
        {"Denoising method", denoising_method},
        {"Adaptive leveler on or off", [](const Json& s) { return switch_label(s, "leveler"); }},
        {"Loudness normalization", [](const Json& s) { return switch_label(s, "normloudness"); }},
        {"Voice filtering and enhancement", filtering},
        {"Compression method",
         [](const Json& s) {
             return by_text(s, "compressor",
                            {{"auto", "Automatic compression"},
                             {"soft", "Soft compression"},
                             {"medium", "Medium compression"},
                             {"hard", "Hard compression"},
                             {"off", "Compression off"}});
         }},
        {"Loudness measurement",
         [](const Json& s) {
             return by_text(s, "loudnessmethod",
                            {{"program", "Program loudness"},
                             {"dialog", "Dialog loudness"},
                             {"rms", "RMS for Audible or ACX"}});
         }},
        {"Adaptive leveler strength", leveler_strength},
        {"Target loudness", target_loudness},
        {"Noise reduction amount", [](const Json& s) { return reduction_amount(s, "denoiseamount", true); }},
        {"Reverb reduction amount", [](const Json& s) { return reduction_amount(s, "deverbamount", false); }},
        {"Breath reduction amount",
         [](const Json& s) { return reduction_amount(s, "debreathamount", false); }},
        {"Electrical hum reduction", hum},
    };
    const auto rule = RULES.find(label);
    if (rule == RULES.end()) return std::nullopt;
    try {
        return rule->second(settings);
    } catch (const std::exception&) {
        // Never fails: a value that cannot be read gives nothing.
        return std::nullopt;
    }
}

}  // namespace tarnwick
