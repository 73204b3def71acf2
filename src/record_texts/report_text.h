#pragma once

// Plain-language texts for the service's production and account records,
// written for speech and braille. Every function here takes JSON exactly as
// the service (or the runner) gave it and never throws on missing, null or
// wrongly typed members: what cannot be used reads "Not supplied" or the
// block's own fallback. Pure; any thread.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

inline constexpr const char* NOT_SUPPLIED = "Not supplied";
inline constexpr const char* UNTITLED_PRODUCTION = "Untitled production";

// A finite number from a JSON number or from text holding one in decimal or
// exponent notation (white space around it allowed); nothing for anything
// else, infinities and not-a-number included.
std::optional<double> number(const nlohmann::json& value);

// "1 hour, 2 minutes, 5 seconds" for 3725; whole seconds, halves rounded to
// even; "0 seconds" for less than half a second; "Not supplied" for nothing
// usable or a negative length.
std::string duration(const nlohmann::json& seconds);

// The duration of a number of hours: 1.5 reads "1 hour, 30 minutes".
std::string credit_time(const nlohmann::json& hours);

// "5 March 2024" for an ISO 8601 date or date-time, read as written (no time
// zone conversion); unreadable text comes back unchanged; absent, null or
// empty reads "Not supplied".
std::string readable_date(const nlohmann::json& value);
// As readable_date, with the time of day as written when the value has one:
// "5 March 2024, 09:05" (hours and minutes; seconds and offset left out).
std::string readable_date_time(const nlohmann::json& value);

struct AccountField {
    std::string label;  // also the accessible name of the field showing it
    std::string value;
    std::string help;
};

// The six fields of the account dialog, in order.
std::vector<AccountField> account_fields(const nlohmann::json& account);

// The production's title, or "Untitled production".
std::string production_title(const nlohmann::json& record);

// How one entry of `output_files` is named in lists: its `filename`, else its
// `format`, else "Unnamed file"; and its `size_string`, else "size not
// supplied".
std::string output_file_name(const nlohmann::json& entry);
std::string output_file_size(const nlohmann::json& entry);

// The production report: blocks separated by a blank line.
std::string production_report(const nlohmann::json& record);

}  // namespace tarnwick
