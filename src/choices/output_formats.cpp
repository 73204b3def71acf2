/*
 * Holds the tables of format entries and bitrates and converts both ways between a dialog choice
 * and the JSON request it stands for. The index into the format table links the functions: a saved
 * request is matched back to an index, and an index with a bitrate label gives a request. Index 0
 * carries no request and is also the answer when nothing matches, so that entry must stay first.
 */
#include "choices/output_formats.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace tarnwick {

namespace {

using Json = nlohmann::json;

// Used both to build labels and to parse them, so the two cannot drift apart.
constexpr std::string_view KBPS = " kbps";

}  // namespace

const std::vector<OutputFormat>& output_formats() {
    // Only the first entry may lack a spec, because format_index_for dereferences the spec of
    // every later one.
    static const std::vector<OutputFormat> FORMATS = {
        {"Use preset output files; otherwise MP3 at 320 kbps", std::nullopt},
        {"MP3", Json{{"format", "mp3"}}},
        {"AAC audio, M4A file", Json{{"format", "aac"}, {"ending", "m4a"}}},
        {"AAC audio, MP4 file", Json{{"format", "aac"}, {"ending", "mp4"}}},
        {"WAV, 16-bit", Json{{"format", "wav"}}},
        {"WAV, 24-bit", Json{{"format", "wav-24bit"}}},
        {"FLAC", Json{{"format", "flac"}}},
        {"Opus", Json{{"format", "opus"}}},
    };
    return FORMATS;
}

const std::vector<int>& output_bitrates(const std::string& format) {
    static const std::map<std::string, std::vector<int>> BITRATES = {
        {"mp3", {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        // AAC offers 24 but not 224.
        {"aac", {24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 256, 320}},
        {"opus", {6, 12, 16, 20, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 256}},
    };
    // Gives unknown formats a list that outlives the call, as the function returns a reference.
    static const std::vector<int> NONE;
    const auto found = BITRATES.find(format);
    return found == BITRATES.end() ? NONE : found->second;
}

const std::vector<int>& bitrates_for_entry(std::size_t format_index) {
    const OutputSpec& spec = output_formats().at(format_index).spec;
    return output_bitrates(spec ? spec->at("format").get<std::string>() : std::string());
}

std::string bitrate_label(int rate) {
    return std::to_string(rate) + std::string(KBPS);
}

std::optional<int> rate_of_label(const std::string& label) {
    // The label must be longer than the suffix, which leaves at least one character in front of it
    // to parse.
    if (label.size() <= KBPS.size() || !label.ends_with(KBPS)) return std::nullopt;
    int rate = 0;
    const char* end = label.data() + label.size() - KBPS.size();
    const auto [stop, error] = std::from_chars(label.data(), end, rate);
    // Parsing stops at the first character that is no digit, so "128 kbps" gives 128 while "12x
    // kbps" stops short of `end` and is refused. A number too large for int comes back as an
    // error.
    if (error != std::errc() || stop != end || rate <= 0) return std::nullopt;
    return rate;
}

std::size_t format_index_for(const OutputSpec& saved) {
    if (!saved || !saved->is_object()) return 0;
    const auto& formats = output_formats();
    for (std::size_t index = 1; index < formats.size(); ++index) {
        const Json& wanted = *formats[index].spec;
        // Only the entry's own keys are compared. A saved format "aac" with ending "mp4" and
        // bitrate 128 fails the M4A entry on `ending` and matches the next one, index 3.
        const bool matches = std::all_of(wanted.items().begin(), wanted.items().end(), [&](const auto& item) {
            const auto found = saved->find(item.key());
            return found != saved->end() && *found == item.value();
        });
        if (matches) return index;
    }
    return 0;
}

std::string output_format_label(const OutputSpec& spec) {
    if (const std::size_t index = format_index_for(spec); index != 0) return output_formats()[index].label;
    // Without an object this iterator belongs to no container, so the object test is repeated
    // below before it is compared with end().
    const auto format = spec && spec->is_object() ? spec->find("format") : Json::const_iterator();
    return spec && spec->is_object() && format != spec->end() && format->is_string()
               ? format->get<std::string>()
               : std::string();
}

std::string output_details(std::size_t format_index) {
    const OutputFormat& format = output_formats().at(format_index);
    // Formats with rates are answered first. That leaves the entry without a spec, handled next,
    // and the formats that take no bitrate.
    if (!bitrates_for_entry(format_index).empty()) {
        return "Creates one file in the selected format, replacing the preset's output formats. Use format "
               "default lets Auphonic choose the bitrate for this format; it does not add a second file.";
    }
    if (!format.spec) {
        return "Uses the output formats saved in your preset. If it has no output formats, an MP3 at 320 "
               "kbps "
               "is created. This does not match the format of your original recording. To receive only WAV, "
               "choose WAV, 16-bit or WAV, 24-bit.";
    }
    return "Creates only " + format.label +
           ", replacing the preset's output formats. There is no bitrate to choose for this format. A "
           "sampling rate such as 44,100 Hz is a different setting; a particular sampling rate cannot be "
           "selected in this app.";
}

OutputSpec output_spec_for(std::size_t format_index, const std::string& bitrate) {
    // A copy, so adding a bitrate leaves the shared table untouched.
    OutputSpec spec = output_formats().at(format_index).spec;
    if (!spec) return std::nullopt;
    const auto& rates = bitrates_for_entry(format_index);
    // The rate must be one this format offers: "224 kbps" is written for MP3 but left out for AAC.
    if (const auto rate = rate_of_label(bitrate);
        rate && std::find(rates.begin(), rates.end(), *rate) != rates.end()) {
        (*spec)["bitrate"] = *rate;
    }
    return spec;
}

}  // namespace tarnwick
