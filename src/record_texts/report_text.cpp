#include "record_texts/report_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "base/text_trim.h"
#include "service/record_text.h"

namespace tarnwick {

namespace {

using nlohmann::json;

// A member of `record`, or null when `record` is not an object or lacks it.
const json& member(const json& record, const char* key) {
    static const json null_value;
    if (!record.is_object()) return null_value;
    auto found = record.find(key);
    return found == record.end() ? null_value : *found;
}

// A value written for reading: text unchanged, numbers in their shortest form
// that reads back the same (a whole floating-point value keeps ".0"),
// anything else as JSON.
std::string as_text(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool is_empty(const json& value) {
    return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty()) ||
           ((value.is_array() || value.is_object()) && value.empty());
}

using Whole = unsigned __int128;

std::string digits_of(Whole value) {
    std::string text;
    do {
        text.insert(text.begin(), char('0' + int(value % 10)));
        value /= 10;
    } while (value != 0);
    return text;
}

std::string plural(Whole count, const char* unit) {
    return digits_of(count) + " " + unit + (count == 1 ? "" : "s");
}

std::string plural(double count, const char* unit) {
    // Beyond 128 bits only the leading digits can be right anyway.
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", count);
    return std::string(digits) + " " + unit + (count == 1 ? "" : "s");
}

std::string join_parts(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

bool leap_year(long year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(long year, int month) {
    static constexpr std::array<int, 12> DAYS{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : DAYS[std::size_t(month - 1)];
}

const std::array<const char*, 12> MONTHS{"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};

// Reads `count` digits at `at` into `value`, moving `at` past them.
bool digits(const std::string& text, std::size_t& at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t end = at + count; at < end; ++at) {
        if (text[at] < '0' || text[at] > '9') return false;
        value = value * 10 + (text[at] - '0');
    }
    return true;
}

bool expect(const std::string& text, std::size_t& at, char wanted) {
    if (at >= text.size() || text[at] != wanted) return false;
    ++at;
    return true;
}

struct ClockTime {
    int hour = 0;
    int minute = 0;
};

// HH[:MM[:SS[.ffffff]]] at `at`; its hour and minute go to `clock` when given.
bool iso_time(const std::string& text, std::size_t& at, ClockTime* clock = nullptr) {
    int hour = 0, minute = 0, second = 0;
    if (!digits(text, at, 2, hour) || hour > 23) return false;
    if (clock != nullptr) *clock = {hour, 0};
    if (!expect(text, at, ':')) return true;
    if (!digits(text, at, 2, minute) || minute > 59) return false;
    if (clock != nullptr) clock->minute = minute;
    if (!expect(text, at, ':')) return true;
    if (!digits(text, at, 2, second) || second > 59) return false;
    if (!expect(text, at, '.')) return true;
    std::size_t fraction = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++fraction;
    return fraction >= 1 && fraction <= 6;
}

struct ReadDate {
    std::string date;                // "5 March 2024"
    std::optional<ClockTime> clock;  // the time of day as written, when given
};

// The text's date as "5 March 2024" and its time of day, or nothing when the
// text is not an ISO 8601 date (YYYY-MM-DD) or date-time (with T or a space,
// then a time and an optional offset). The offset is checked, then ignored.
std::optional<ReadDate> iso_date(const std::string& text) {
    std::size_t at = 0;
    int year = 0, month = 0, day = 0;
    if (!digits(text, at, 4, year) || !expect(text, at, '-') || !digits(text, at, 2, month) ||
        !expect(text, at, '-') || !digits(text, at, 2, day)) {
        return std::nullopt;
    }
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
        return std::nullopt;
    ReadDate read;
    if (at < text.size()) {
        if (text[at] != 'T' && text[at] != ' ') return std::nullopt;
        ++at;
        ClockTime clock;
        if (!iso_time(text, at, &clock)) return std::nullopt;
        read.clock = clock;
        if (at < text.size()) {
            if (text[at] != '+' && text[at] != '-') return std::nullopt;
            ++at;
            if (!iso_time(text, at)) return std::nullopt;
        }
        if (at != text.size()) return std::nullopt;
    }
    read.date = std::to_string(day) + " " + MONTHS[std::size_t(month - 1)] + " " + std::to_string(year);
    return read;
}

std::string two_digits(int value) {
    return std::string(1, char('0' + value / 10)) + char('0' + value % 10);
}

// Whether the whole text is a decimal number, optionally signed, in decimal
// or exponent notation, with white space around it allowed.
bool decimal_text(const std::string& text, std::size_t& first, std::size_t& last) {
    first = text.find_first_not_of(ASCII_SPACE);
    if (first == std::string::npos) return false;
    last = text.find_last_not_of(ASCII_SPACE) + 1;
    std::size_t at = first;
    auto is_digit = [&](std::size_t i) { return i < last && text[i] >= '0' && text[i] <= '9'; };
    if (text[at] == '+' || text[at] == '-') ++at;
    std::size_t mantissa = 0;
    while (is_digit(at)) ++at, ++mantissa;
    if (at < last && text[at] == '.') {
        ++at;
        while (is_digit(at)) ++at, ++mantissa;
    }
    if (mantissa == 0) return false;
    if (at < last && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < last && (text[at] == '+' || text[at] == '-')) ++at;
        if (!is_digit(at)) return false;
        while (is_digit(at)) ++at;
    }
    return at == last;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A non-empty text member, or nothing.
std::optional<std::string> filled(const json& record, const char* key) {
    std::string text = text_member(record, key);
    if (text.empty()) return std::nullopt;
    return text;
}

std::vector<std::string> title_block(const json& record) {
    return {"Production: " + production_title(record),
            "Status: " + filled(record, "status_string").value_or(NOT_SUPPLIED)};
}

std::vector<std::string> programme_block(const json& record) {
    static constexpr std::array<std::pair<const char*, const char*>, 6> KEYS{{
        {"artist", "Author or presenter"},
        {"album", "Series or album"},
        {"subtitle", "Short description"},
        {"summary", "Programme description"},
        {"track", "Episode or track number"},
        {"url", "Programme website"},
    }};
    const json& metadata = member(record, "metadata");
    std::vector<std::string> lines;
    for (const auto& [key, label] : KEYS) {
        const json& value = member(metadata, key);
        // A track number may come as a number; other kinds say nothing readable.
        if (!value.is_string() && !value.is_number()) continue;
        const std::string text = as_text(value);
        if (!text.empty()) lines.push_back(std::string(label) + ": " + text);
    }
    if (!lines.empty()) lines.insert(lines.begin(), "Programme information:");
    return lines;
}

std::vector<std::string> loudness_block(const json& record) {
    const json& levels = member(member(record, "statistics"), "levels");
    std::vector<std::string> lines;
    for (const auto& [key, label] :
         {std::pair{"input", "Original recording"}, {"output", "Finished recording"}}) {
        const json& loudness = member(member(levels, key), "loudness");
        if (!loudness.is_array() || loudness.size() < 2) continue;
        lines.push_back(std::string(label) + ": " + as_text(loudness[0]) + " " + as_text(loudness[1]));
    }
    if (lines.empty()) return {"Loudness measurements were not supplied for this production."};
    lines.insert(lines.begin(), "Overall loudness:");
    lines.push_back(
        "These measurements describe overall volume. For negative LUFS values, a number closer to zero means "
        "louder audio. They do not measure how natural a voice sounds.");
    return lines;
}

std::vector<std::string> files_block(const json& record) {
    std::vector<std::string> lines{"Finished files:"};
    const json& files = member(record, "output_files");
    if (files.is_array()) {
        for (const json& entry : files) {
            const bool available = !text_member(entry, "download_url").empty();
            lines.push_back(output_file_name(entry) + "; " + output_file_size(entry) + "; " +
                            (available ? "available to download" : "no download supplied"));
        }
    }
    if (lines.size() == 1) {
        lines.push_back(
            "No finished files were supplied. Processing may be incomplete or the files may have expired.");
    }
    return lines;
}

// A heading and one line per element of a list member; nothing when empty.
std::vector<std::string> list_block(const json& record, const char* key, const char* heading) {
    const json& values = member(record, key);
    std::vector<std::string> lines;
    if (values.is_array()) {
        for (const json& value : values) lines.push_back(as_text(value));
    } else if (!is_empty(values)) {
        lines.push_back(as_text(values));
    }
    if (!lines.empty()) lines.insert(lines.begin(), heading);
    return lines;
}

std::vector<std::string> chapters_block(const json& record) {
    const json& chapters = member(record, "chapters");
    if (!chapters.is_array() || chapters.empty()) return {};
    std::vector<std::string> lines{"Chapters:"};
    for (const json& chapter : chapters) {
        std::string title = as_text(member(chapter, "title"));
        if (title.empty()) title = "Untitled chapter";
        lines.push_back(as_text(member(chapter, "start")) + ": " + title);
    }
    return lines;
}

std::vector<std::string> summary_block(const json& record) {
    const json& summaries = member(member(record, "shownotes"), "summaries");
    const json* summary = &member(summaries, "long");
    if (is_empty(*summary)) summary = &member(summaries, "brief");
    if (is_empty(*summary)) return {};
    std::vector<std::string> lines{"Suggested programme summary:"};
    if (summary->is_array()) {
        for (const json& line : *summary) lines.push_back(as_text(line));
    } else {
        lines.push_back(as_text(*summary));
    }
    return lines;
}

}  // namespace

std::optional<double> number(const json& value) {
    double result = 0;
    if (value.is_number()) {
        result = value.get<double>();
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        std::size_t first = 0, last = 0;
        if (!decimal_text(text, first, last)) return std::nullopt;
        if (text[first] == '+') ++first;
        const auto read = std::from_chars(text.data() + first, text.data() + last, result);
        if (read.ec == std::errc::result_out_of_range) {
            // Too small to hold reads as zero; too large is not finite.
            const std::size_t exponent = text.find_first_of("eE", first);
            if (exponent == std::string::npos || exponent + 1 >= last || text[exponent + 1] != '-') {
                return std::nullopt;
            }
            result = 0;
        } else if (read.ec != std::errc()) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(result)) return std::nullopt;
    return result;
}

std::string duration(const json& seconds) {
    const std::optional<double> value = number(seconds);
    if (!value || *value < 0) return NOT_SUPPLIED;
    // The default rounding mode sends halves to the even neighbour.
    const double whole = std::nearbyint(*value);
    std::vector<std::string> parts;
    if (whole < 1e38) {
        const auto total = Whole(whole);
        const Whole hours = total / 3600, minutes = total % 3600 / 60, rest = total % 60;
        if (hours) parts.push_back(plural(hours, "hour"));
        if (minutes) parts.push_back(plural(minutes, "minute"));
        if (rest) parts.push_back(plural(rest, "second"));
    } else {
        const double rest = std::fmod(whole, 3600);
        parts.push_back(plural((whole - rest) / 3600, "hour"));
        if (const auto minutes = Whole(rest) / 60) parts.push_back(plural(minutes, "minute"));
        if (const auto secs = Whole(rest) % 60) parts.push_back(plural(secs, "second"));
    }
    if (parts.empty()) return "0 seconds";
    return join_parts(parts, ", ");
}

std::string credit_time(const json& hours) {
    const std::optional<double> value = number(hours);
    if (!value) return NOT_SUPPLIED;
    return duration(*value * 3600);
}

std::string readable_date(const json& value) {
    if (is_empty(value)) return NOT_SUPPLIED;
    const std::string text = as_text(value);
    if (auto read = iso_date(replace_all(text, "Z", "+00:00"))) return read->date;
    return text;
}

std::string readable_date_time(const json& value) {
    if (is_empty(value)) return NOT_SUPPLIED;
    const std::string text = as_text(value);
    auto read = iso_date(replace_all(text, "Z", "+00:00"));
    if (!read) return text;
    if (!read->clock) return read->date;
    return read->date + ", " + two_digits(read->clock->hour) + ":" + two_digits(read->clock->minute);
}

std::vector<AccountField> account_fields(const json& account) {
    return {
        {"Account name", filled(account, "username").value_or(NOT_SUPPLIED),
         "The Auphonic account connected to this app. These details are read-only. Press Tab for the next "
         "item "
         "or Shift+Tab to go back."},
        {"Processing time available", credit_time(member(account, "credits")),
         "The total recording time available for processing. This combines your remaining recurring "
         "allowance "
         "and one-time credit. Not supplied means Auphonic did not provide a figure; it does not mean zero."},
        {"Recurring allowance remaining", credit_time(member(account, "recurring_credits")),
         "The recording time left from your regular allowance."},
        {"One-time credit remaining", credit_time(member(account, "onetime_credits")),
         "The recording time left from credit bought separately from a regular allowance. One-time credit "
         "does "
         "not expire."},
        {"Allowance at renewal", credit_time(member(account, "recharge_recurring_credits")),
         "The size of your regular processing allowance after renewal. This is separate from any one-time "
         "credit."},
        {"Email address", filled(account, "email").value_or(NOT_SUPPLIED),
         "The email address Auphonic supplies for this account. To change your account details, use the "
         "Auphonic website."},
    };
}

std::string production_title(const json& record) {
    return filled(member(record, "metadata"), "title").value_or(UNTITLED_PRODUCTION);
}

std::string output_file_name(const json& entry) {
    if (auto name = filled(entry, "filename")) return *name;
    return filled(entry, "format").value_or("Unnamed file");
}

std::string output_file_size(const json& entry) {
    return filled(entry, "size_string").value_or("size not supplied");
}

std::string production_report(const json& record) {
    std::vector<std::vector<std::string>> blocks;
    blocks.push_back(title_block(record));
    blocks.push_back({"Recording length: " + duration(member(record, "length")),
                      "Created: " + readable_date(member(record, "creation_time"))});
    blocks.push_back(programme_block(record));
    if (auto error = filled(record, "error_message")) blocks.push_back({"Auphonic error:", *error});
    if (auto warning = filled(record, "warning_message")) blocks.push_back({"Auphonic warning:", *warning});
    const json& combined = member(member(record, "used_credits"), "combined");
    if (combined.is_number()) blocks.push_back({"Processing time used: " + credit_time(combined)});
    blocks.push_back(loudness_block(record));
    blocks.push_back(files_block(record));
    blocks.push_back(list_block(record, "_local_downloads", "Saved on this computer:"));
    blocks.push_back(list_block(record, "_download_failures", "Files not saved:"));
    blocks.push_back(chapters_block(record));
    blocks.push_back(summary_block(record));

    std::vector<std::string> texts;
    for (const auto& block : blocks) {
        if (!block.empty()) texts.push_back(join_parts(block, "\n"));
    }
    return join_parts(texts, "\n\n");
}

}  // namespace tarnwick
