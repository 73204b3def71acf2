// A bounded, repeatable fuzz run (fixed seed, fixed count) over the report
// texts: records built at random from the members the reports read, with
// every kind of JSON value in every place, must give a report and six
// account fields, never an exception.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "record_texts/report_text.h"

namespace tarnwick {
namespace {

using nlohmann::json;

// The same seed gives the same records again, so a failure can be repeated. This holds for one
// standard library: the engine is fixed by the standard, but the algorithms of the distributions
// are not. Adding, removing or reordering a random draw also changes the records that follow.
constexpr unsigned SEED = 20261216;
constexpr int RECORDS = 4000;
// Arrays and objects stop at this depth, which keeps the recursion finite.
constexpr int MAX_DEPTH = 4;

// Names drawn for object members. Taking them from the members that the reports read makes it
// likely that odd values land where they matter; the empty key and the one that is not valid UTF-8
// are there to disturb.
const std::vector<std::string> KEYS = {"uuid",
                                       "metadata",
                                       "title",
                                       "artist",
                                       "album",
                                       "subtitle",
                                       "summary",
                                       "track",
                                       "url",
                                       "status_string",
                                       "status",
                                       "length",
                                       "creation_time",
                                       "error_message",
                                       "warning_message",
                                       "used_credits",
                                       "combined",
                                       "statistics",
                                       "levels",
                                       "input",
                                       "output",
                                       "loudness",
                                       "output_files",
                                       "filename",
                                       "format",
                                       "size_string",
                                       "download_url",
                                       "_local_downloads",
                                       "_download_failures",
                                       "chapters",
                                       "start",
                                       "shownotes",
                                       "summaries",
                                       "long",
                                       "brief",
                                       "username",
                                       "email",
                                       "credits",
                                       "recurring_credits",
                                       "onetime_credits",
                                       "recharge_recurring_credits",
                                       "",
                                       "\xff\xfe"};

// Strings on the edge of what a number or date parser accepts: "1e999" is too large for a double,
// "2024-02-30" does not exist, and others stop halfway. The three null characters need the
// counting constructor, since a literal would end at the first one. Some entries are not valid
// UTF-8.
const std::vector<std::string> TEXTS = {"",
                                        " ",
                                        "1.5",
                                        " -2e3 ",
                                        "1e999",
                                        "1e-999",
                                        "nan",
                                        "inf",
                                        "0x1p3",
                                        "2024-03-05T10:00:00Z",
                                        "2024-02-30",
                                        "2024-03-05T",
                                        "9999-12-31T23:59:59.999999+23:59",
                                        "Z",
                                        "ZZZZ",
                                        "-",
                                        ".",
                                        "e",
                                        "+",
                                        "\xc3\x28",
                                        "\xed\xa0\x80",
                                        std::string(3, '\0'),
                                        std::string(5000, '9'),
                                        std::string(300, 'Z'),
                                        "https://example.org/file.mp3"};

// Makes random JSON from one engine. value() picks a kind and calls array() or object(), which
// call value() again one level deeper until MAX_DEPTH allows only plain values.
class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    json value(int depth) {
        // The upper bound is included, so below the limit the draw is 0 to 7 and can reach arrays
        // (6) and objects (7). At depth 4 it is 0 to 5 and ends with text, which owns two numbers
        // and so comes up twice as often as each other kind.
        switch (pick(depth >= MAX_DEPTH ? 5 : 7)) {
            case 0:
                return nullptr;
            case 1:
                return pick(1) == 1;
            case 2:
                return integer();
            case 3:
                return floating();
            case 4:
            case 5:
                return text();
            case 6:
                return array(depth);
            default:
                return object(depth);
        }
    }

    json object(int depth) {
        json result = json::object();
        // Draws up to six members. A key drawn twice overwrites its earlier value, so the object
        // may end up with fewer.
        for (std::size_t i = pick(6); i > 0; --i) result[KEYS[pick(KEYS.size() - 1)]] = value(depth + 1);
        return result;
    }

private:
    // Returns a number from 0 to `most`, both included, which is why callers pass size() - 1 for a
    // list. The list must not be empty, or that subtraction would wrap round.
    std::size_t pick(std::size_t most) {
        return std::uniform_int_distribution<std::size_t>(0, most)(random_);
    }

    json integer() {
        static const std::vector<json> EDGES = {0,
                                                -1,
                                                1,
                                                std::numeric_limits<std::int64_t>::min(),
                                                std::numeric_limits<std::int64_t>::max(),
                                                std::numeric_limits<std::uint64_t>::max()};
        // pick(1) is 0 or 1, so about half of the numbers are edge cases. The largest unsigned
        // value does not fit a signed 64-bit integer.
        if (pick(1)) return EDGES[pick(EDGES.size() - 1)];
        return std::uniform_int_distribution<std::int64_t>(-100000, 100000)(random_);
    }

    json floating() {
        // Includes infinity and NaN, which JSON text cannot express but a json value can hold, and
        // 9.3e18, which lies just beyond the signed 64-bit range of about 9.22e18.
        static const std::vector<double> EDGES = {0.5,
                                                  -0.0,
                                                  1.5,
                                                  2.5,
                                                  59.5,
                                                  1e300,
                                                  -1e300,
                                                  9.3e18,
                                                  std::numeric_limits<double>::max(),
                                                  std::numeric_limits<double>::denorm_min(),
                                                  std::numeric_limits<double>::infinity(),
                                                  std::numeric_limits<double>::quiet_NaN()};
        if (pick(1)) return EDGES[pick(EDGES.size() - 1)];
        return std::uniform_real_distribution<double>(-1e7, 1e7)(random_);
    }

    json text() {
        // Two draws in three take a prepared text. The rest are 0 to 30 random bytes, often not
        // valid UTF-8.
        if (pick(2)) return TEXTS[pick(TEXTS.size() - 1)];
        std::string result(pick(30), ' ');
        for (char& c : result) c = static_cast<char>(pick(255));
        return result;
    }

    json array(int depth) {
        json result = json::array();
        for (std::size_t i = pick(4); i > 0; --i) result.push_back(value(depth + 1));
        return result;
    }

    std::mt19937 random_;
};

TEST(ReportFuzz, ArbitraryRecordsNeverThrow) {
    Generator generate(SEED);
    for (int i = 0; i < RECORDS; ++i) {
        // Every fifth record, starting with the first, may be any kind of value, even null or a
        // bare number; the others are objects, so that most of the run gets past the outermost
        // check.
        const json record = i % 5 == 0 ? generate.value(0) : generate.object(0);
        std::string report;
        // The record is written out only on failure. The replace handler is needed because dump()
        // otherwise throws on text that is not valid UTF-8, which would hide the record that is
        // wanted.
        ASSERT_NO_THROW(report = production_report(record))
            << record.dump(-1, ' ', false, json::error_handler_t::replace);
        // The first two blocks are always there.
        EXPECT_EQ(report.rfind("Production: ", 0), 0u);
        EXPECT_NE(report.find("\nRecording length: "), std::string::npos);
        EXPECT_NE(report.find("Finished files:\n"), std::string::npos);
        // The count holds for any record, even one that is not an object: a missing member still
        // takes up its field.
        std::vector<AccountField> fields;
        ASSERT_NO_THROW(fields = account_fields(record));
        EXPECT_EQ(fields.size(), 6u);
        // Records are mostly objects, so a fresh value is tried as well to bring numbers and texts
        // to the two formatters.
        for (const json& member : {record, generate.value(0)}) {
            ASSERT_NO_THROW(duration(member));
            ASSERT_NO_THROW(readable_date(member));
        }
    }
}

}  // namespace
}  // namespace tarnwick
