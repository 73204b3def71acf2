/*
 * Pins the plain text made from JSON records whose members may be missing, null or of the wrong
 * type. The first tests run tables of single values through the converters for numbers, durations,
 * credits and dates. The later ones check the account fields and the whole production report,
 * where the same wordings come back inside larger text. Input that can't be used must end as a
 * fallback such as "Not supplied", or as its own text, and not as an exception. The tests share no
 * state, so their order doesn't matter.
 */
#include "record_texts/report_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tarnwick {
namespace {

using nlohmann::json;

// Text counts only if a decimal number fills it, apart from white space around it: "  7e2\n" gives
// 700, while "1 2" and "5e" give nothing.
TEST(ReportNumber, ReadsNumbersAndNumericTextOnly) {
    struct Case {
        json value;
        // Kept apart from 0.0 on purpose: "1e-999" underflows to a real 0.0, whereas "1e999"
        // overflows and has no value.
        std::optional<double> expected;
    };
    const Case cases[] = {
        {3, 3.0},
        {-2.5, -2.5},
        {"1.5", 1.5},
        {"  7e2\n", 700.0},
        {"+.5", 0.5},
        {"-3.", -3.0},
        {"1e-999", 0.0},
        {"1e999", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1 2", std::nullopt},
        {"e5", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"5e", std::nullopt},
        {true, std::nullopt},
        {nullptr, std::nullopt},
        {json::array({1}), std::nullopt},
        {json::object({{"a", 1}}), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases) {
        // dump() writes infinity and NaN as null, so a failure in either of those rows looks the
        // same as one in the nullptr row.
        EXPECT_EQ(number(c.value), c.expected) << c.value.dump();
    }
}

// Rounding to whole seconds comes before the split into units, so 59.5 becomes 60 and reads "1
// minute", not "60 seconds". Units that are zero are left out, unless nothing else remains: 3600
// is "1 hour", 0 is "0 seconds".
TEST(ReportDuration, WritesWholeUnitsRoundingHalvesToEven) {
    // Halves go to the even neighbour: 0.5 to 0, but 1.5 and 2.5 both to 2. The sign is judged
    // before rounding, otherwise -0.2 would pass as "0 seconds". 1e20 seconds is more than a
    // 64-bit integer holds, so the total can't go through one; its remainder of 2800 seconds gives
    // the 46 minutes and 40 seconds.
    const std::pair<json, std::string> cases[] = {
        {3725, "1 hour, 2 minutes, 5 seconds"},
        {3600, "1 hour"},
        {61, "1 minute, 1 second"},
        {7322, "2 hours, 2 minutes, 2 seconds"},
        {0, "0 seconds"},
        {0.5, "0 seconds"},
        {1.5, "2 seconds"},
        {2.5, "2 seconds"},
        {59.5, "1 minute"},
        {"90", "1 minute, 30 seconds"},
        {-1, "Not supplied"},
        {-0.2, "Not supplied"},
        {"long", "Not supplied"},
        {nullptr, "Not supplied"},
        {false, "Not supplied"},
        {1e20, "27777777777777777 hours, 46 minutes, 40 seconds"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(duration(value), expected) << value.dump();
    }
}

// Hours are multiplied by 3600 and then worded like any duration: 1.5 is 5400 seconds, "1 hour, 30
// minutes". 1e306 is finite as hours but overflows a double as seconds, so the product needs its
// own check.
TEST(ReportCreditTime, IsTheDurationOfHours) {
    const std::pair<json, std::string> cases[] = {
        {2, "2 hours"},
        {1.5, "1 hour, 30 minutes"},
        {"1.5", "1 hour, 30 minutes"},
        {0.25, "15 minutes"},
        {0, "0 seconds"},
        {true, "Not supplied"},
        {-1, "Not supplied"},
        {nullptr, "Not supplied"},
        {1e306, "Not supplied"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(credit_time(value), expected) << value.dump();
    }
}

// The time part is checked even though it isn't shown: hour 25 makes the whole value come back
// unchanged. So does a day the calendar lacks, such as 29 February 2023. Only empty or null input
// reads "Not supplied"; the number 12 is kept as text.
TEST(ReportDate, ReadsIsoDatesAsWrittenAndKeepsOtherText) {
    const std::pair<json, std::string> cases[] = {
        {"2024-03-05T10:20:30.123Z", "5 March 2024"},
        {"2024-03-05", "5 March 2024"},
        {"2024-12-31T23:59:59+14:00", "31 December 2024"},
        {"2024-01-01T00:30:00-05:00", "1 January 2024"},
        {"2024-02-29 08:00", "29 February 2024"},
        {"2023-02-29", "2023-02-29"},
        {"2024-13-01", "2024-13-01"},
        {"2024-03-05T25:00", "2024-03-05T25:00"},
        {"5 March 2024", "5 March 2024"},
        {"yesterday", "yesterday"},
        {"2024-03-05Tnoon", "2024-03-05Tnoon"},
        {"", "Not supplied"},
        {nullptr, "Not supplied"},
        {12, "12"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(readable_date(value), expected) << value.dump();
    }
}

// The offset is not applied: 00:30 at -05:00 stays 00:30 rather than becoming 05:30 in UTC.
// Seconds are dropped without rounding, a lone hour gets ":00", and a date without a time gains
// none.
TEST(ReportDate, ReadsTheTimeOfDayAsWrittenWhenAsked) {
    const std::pair<json, std::string> cases[] = {
        {"2026-12-17T03:14:33.000Z", "17 December 2026, 03:14"},
        {"2024-01-01T00:30:00-05:00", "1 January 2024, 00:30"},
        {"2024-02-29 08:05", "29 February 2024, 08:05"},
        {"2024-02-29T23", "29 February 2024, 23:00"},
        {"2024-03-05", "5 March 2024"},
        {"2024-03-05T25:00", "2024-03-05T25:00"},
        {"2024-03-05T10:61", "2024-03-05T10:61"},
        {"yesterday", "yesterday"},
        {"", "Not supplied"},
        {nullptr, "Not supplied"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(readable_date_time(value), expected) << value.dump();
    }
}

TEST(ReportAccount, GivesSixFieldsWhateverTheRecordHolds) {
    // A braced list of pairs that each start with a string becomes a JSON object, not an array.
    const auto fields = account_fields({{"username", "ann"}, {"credits", 2}});
    // Must be an ASSERT: the lines below index up to 5 and would read past the end of a shorter
    // list.
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[0].label, "Account name");
    EXPECT_EQ(fields[0].value, "ann");
    EXPECT_EQ(fields[1].label, "Processing time available");
    EXPECT_EQ(fields[1].value, "2 hours");
    for (std::size_t i = 2; i < 6; ++i) EXPECT_EQ(fields[i].value, "Not supplied") << fields[i].label;
    EXPECT_EQ(fields[5].label, "Email address");

    // An empty name counts as missing and true is no amount, but a credit of 0 is a real value and
    // reads "0 seconds". The email is given second and still comes out last, since the order
    // doesn't follow the record.
    const auto full = account_fields({{"username", ""},
                                      {"email", "a@b.c"},
                                      {"credits", "1.5"},
                                      {"recurring_credits", 0},
                                      {"onetime_credits", true},
                                      {"recharge_recurring_credits", 10}});
    EXPECT_EQ(full[0].value, "Not supplied");
    EXPECT_EQ(full[1].value, "1 hour, 30 minutes");
    EXPECT_EQ(full[2].value, "0 seconds");
    EXPECT_EQ(full[3].value, "Not supplied");
    EXPECT_EQ(full[4].value, "10 hours");
    EXPECT_EQ(full[5].value, "a@b.c");

    // None of these is an object, and nlohmann's value() throws on such input, so the kind has to
    // be checked before a member is looked up.
    for (const json& odd : {json(), json::array({1, 2}), json("text"), json(5)}) {
        const auto none = account_fields(odd);
        ASSERT_EQ(none.size(), 6u);
        for (const auto& field : none) {
            EXPECT_EQ(field.value, "Not supplied");
            EXPECT_FALSE(field.help.empty());
        }
    }
}

// Empty members leave no line at all: neither the album nor the error message appears in the
// expected text.
TEST(ReportProduction, WritesEveryBlockOfAFullRecord) {
    const json record = json::parse(R"({
        "uuid": "u1", "metadata": {"title": "Episode 4", "artist": "Ann", "album": "", "track": 4,
                                    "url": "https://example.org"},
        "status_string": "Done", "length": 3725, "creation_time": "2024-03-05T10:00:00Z",
        "error_message": "", "warning_message": "Quiet input.",
        "used_credits": {"combined": 0.25},
        "statistics": {"levels": {"input": {"loudness": [-23.25, "LUFS"]}, "output": {"loudness": [-16.0, "LUFS"]}}},
        "output_files": [{"filename": "ep4.mp3", "size_string": "12 MB", "download_url": "https://d/ep4.mp3"},
                         {"format": "flac"}],
        "_local_downloads": ["/out/ep4.mp3"], "_download_failures": ["ep4.flac: gone."],
        "chapters": [{"start": "00:00:00.000", "title": "Intro"}, {"title": "Middle"}, {"start": "00:10:00.000"}],
        "shownotes": {"summaries": {"long": ["First line.", "Second line."], "brief": "Short."}}
    })");
    // Comparing the whole text also fixes the order of blocks, the single blank line between them
    // and the lack of a final newline. Loudness keeps the decimals of the JSON number (-16.0), the
    // format stands in for a missing file name, and the long summary wins over the brief one.
    EXPECT_EQ(production_report(record),
              "Production: Episode 4\nStatus: Done\n\n"
              "Recording length: 1 hour, 2 minutes, 5 seconds\nCreated: 5 March 2024\n\n"
              "Programme information:\nAuthor or presenter: Ann\nEpisode or track number: 4\n"
              "Programme website: https://example.org\n\n"
              "Auphonic warning:\nQuiet input.\n\n"
              "Processing time used: 15 minutes\n\n"
              "Overall loudness:\nOriginal recording: -23.25 LUFS\nFinished recording: -16.0 LUFS\n"
              "These measurements describe overall volume. For negative LUFS values, a number closer to zero "
              "means louder audio. They do not measure how natural a voice sounds.\n\n"
              "Finished files:\nep4.mp3; 12 MB; available to download\nflac; size not supplied; no download "
              "supplied\n\n"
              "Saved on this computer:\n/out/ep4.mp3\n\n"
              "Files not saved:\nep4.flac: gone.\n\n"
              "Chapters:\n00:00:00.000: Intro\n: Middle\n00:10:00.000: Untitled chapter\n\n"
              "Suggested programme summary:\nFirst line.\nSecond line.");
}

TEST(ReportProduction, FallsBackOnMissingNullAndWronglyTypedMembers) {
    // These blocks appear for every record; all others vanish when they have nothing usable to
    // say.
    const std::string bare =
        "Production: Untitled production\nStatus: Not supplied\n\n"
        "Recording length: Not supplied\nCreated: Not supplied\n\n"
        "Loudness measurements were not supplied for this production.\n\n"
        "Finished files:\nNo finished files were supplied. Processing may be incomplete or the files may "
        "have "
        "expired.";
    // Some members are read more strictly here than by the converters: a numeric status_string
    // isn't turned into text, "1" as combined credits gives no line, and a loudness without its
    // unit counts as not supplied.
    const char* const malformed[] = {
        "{}",
        "null",
        "[]",
        "\"production\"",
        R"({"metadata": null, "status_string": null, "length": null, "creation_time": null})",
        R"({"metadata": "Episode", "status_string": 3, "length": "long", "creation_time": ""})",
        R"({"metadata": {"title": ["T"], "artist": null, "album": {}, "url": ""}, "status": "3"})",
        R"({"error_message": 5, "warning_message": ["w"], "used_credits": {"combined": "1"}})",
        R"({"used_credits": 2, "statistics": {"levels": {"input": {}, "output": {"loudness": [-16]}}}})",
        R"({"statistics": {"levels": "loud"}, "output_files": {}, "_local_downloads": [],
            "_download_failures": "", "chapters": [], "shownotes": {"summaries": {"long": "", "brief": []}}})",
        R"({"statistics": null, "output_files": "none", "chapters": {}, "shownotes": []})",
        R"({"length": -5})",
    };
    for (const char* text : malformed) {
        EXPECT_EQ(production_report(json::parse(text)), bare) << text;
    }
}

// Odd entries in a list still get a line each, so the 7 among the files and the 5 among the
// chapters aren't skipped.
TEST(ReportProduction, ReadsOddButUsableMembers) {
    const json record = json::parse(R"({
        "metadata": {"title": ""}, "length": "0.5", "creation_time": "last week",
        "output_files": [7, {"filename": "", "format": "", "size_string": "", "download_url": ""}],
        "statistics": {"levels": {"input": {"loudness": [-20, "LUFS", "extra"]}}},
        "chapters": [5, {"start": 12.5, "title": null}],
        "shownotes": {"summaries": {"long": [], "brief": "Brief."}}
    })");
    const std::string report = production_report(record);
    EXPECT_NE(report.find("Production: Untitled production\n"), std::string::npos);
    EXPECT_NE(report.find("Recording length: 0 seconds\nCreated: last week"), std::string::npos);
    // With no output level, "These" must follow the input line directly. The third array element
    // is ignored.
    EXPECT_NE(report.find("Overall loudness:\nOriginal recording: -20 LUFS\nThese"), std::string::npos);
    EXPECT_NE(report.find("Finished files:\nUnnamed file; size not supplied; no download supplied\n"
                          "Unnamed file; size not supplied; no download supplied"),
              std::string::npos);
    EXPECT_NE(report.find("Chapters:\n: Untitled chapter\n12.5: Untitled chapter"), std::string::npos);
    // An empty long summary gives way to the brief one.
    EXPECT_NE(report.find("Suggested programme summary:\nBrief."), std::string::npos);
    // The empty title is the only metadata, so even the heading must go.
    EXPECT_EQ(report.find("Programme information:"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick
