#pragma once

// The choices of the output settings dialog: the format entries, the bitrates
// each format offers and the explanation shown for the current choice.
// Everything here is immutable data or a pure function: safe on any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/service_types.h"

namespace tarnwick {

// One entry of the Output format choice.
struct OutputFormat {
    std::string label;
    // The OutputSpec this entry requests; nothing for the first entry, which
    // keeps the preset's output files.
    OutputSpec spec;
};

// The entries of the Output format choice, in order. Built on first use;
// lives for the process.
const std::vector<OutputFormat>& output_formats();

inline constexpr std::string_view USE_FORMAT_DEFAULT = "Use format default";
inline constexpr std::string_view BITRATE_NOT_USED = "Not used with this output choice";

// The rates in kilobits per second offered for the service format `format`
// ("mp3", "aac", "opus"); empty for a format that takes no bitrate.
const std::vector<int>& output_bitrates(const std::string& format);

// The rates offered for the format entry at `format_index`; empty for the
// first entry and for formats without a bitrate. Throws std::out_of_range for
// an index past the last entry.
const std::vector<int>& bitrates_for_entry(std::size_t format_index);

// The label of a bitrate entry: "128 kbps".
std::string bitrate_label(int rate);

// The rate a bitrate entry label stands for, or nothing for "Use format
// default", "Not used with this output choice" and anything else.
std::optional<int> rate_of_label(const std::string& label);

// The first format entry with a request whose every key and value is also in
// `saved` (extra keys such as `bitrate` do not matter); 0 when none matches or
// nothing is saved.
std::size_t format_index_for(const OutputSpec& saved);

// The name a user knows the requested format by ("AAC audio, M4A file"); the
// service's format code for a request no entry matches.
std::string output_format_label(const OutputSpec& spec);

// The explanation of what the format entry at `format_index` does. Throws
// std::out_of_range as bitrates_for_entry does.
std::string output_details(std::size_t format_index);

// What the dialog gives back for the format entry at `format_index` with the
// bitrate entry labelled `bitrate`: nothing for the first entry (whatever the
// bitrate); otherwise the entry's request, with `bitrate` when a rate the
// format offers is chosen. Throws std::out_of_range as bitrates_for_entry does.
OutputSpec output_spec_for(std::size_t format_index, const std::string& bitrate);

}  // namespace tarnwick
