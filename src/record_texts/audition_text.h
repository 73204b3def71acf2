#pragma once

#include <cstddef>
#include <string>

// The words of an audition: what is asked before the upload and what the
// result dialog reports. Window-free.
namespace tarnwick {

inline constexpr char AUDITION_CONFIRM_CAPTION[] = "Confirm Auphonic audition upload";
inline constexpr char NO_WAV_OUTPUT_MESSAGE[] =
    "Auphonic completed the audition but returned no downloadable WAV output.";
inline constexpr char AUDITION_DOWNLOAD_MESSAGE[] = "Downloading the processed audition.";

// The confirmation question for a singletrack audition (`track_count` 0) or
// a multitrack audition of `track_count` tracks.
std::string audition_confirmation(std::size_t track_count);

// The result dialog's report. `kind` is "singletrack" or "multitrack";
// `seconds` is written as minutes with one decimal.
std::string audition_report(double seconds, bool whole_input, const std::string& kind);

// The audition production's title: the page's title, trimmed, " - audition".
std::string audition_title(const std::string& title);

}  // namespace tarnwick
