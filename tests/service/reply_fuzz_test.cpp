// A bounded, repeatable fuzz run (fixed seed, fixed count) over the handling
// of API replies and preset records: random and mutated JSON must end as a
// value or an AuphonicError, never as a crash, another exception or a hang.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runs/production_runner.h"
#include "service/auphonic_client.h"
#include "service/json_limits.h"
#include "service/preset_record.h"

namespace tarnwick {
namespace {

using nlohmann::json;

// With a fixed seed, a failing round fails again on the next run of the same build. Another
// standard library may turn the same seed into other inputs, because the results of its
// distributions are not standardised.
constexpr unsigned SEED = 20240501;
// Spread evenly over the five seeds, this gives 1600 mutations of each.
constexpr int MUTATIONS = 8000;
constexpr int GENERATED = 3000;

// Starting texts close to what the readers accept, so that small edits reach past the parser. The
// last one is extreme from the start, with a number too large for a double, an integer one past
// the unsigned 64-bit range and half of a surrogate pair.
const std::vector<std::string> SEEDS = {
    R"({"data": [{"preset_name": "Talk", "uuid": "p1", "is_multitrack": "True", "algorithms": {"denoise": true},
        "speech_recognition": {"type": "whisper", "language": " ", "shownotes": true},
        "output_files": [{"format": "mp3", "ending": "mp3"}, 3, {"format": 5}]},
        "@{Name=Legacy; Uuid=abc; IsMultitrack=True}", {"Name": "N", "Uuid": "U", "IsMultitrack": 1}, 7, null]})",
    R"({"data": {"uuid": "x1", "status": 3, "status_string": "Done", "error_message": "", "warning_message": "w",
        "output_files": [{"format": "mp3", "bitrate": "320", "filename": "a b.mp3", "download_url": "https://h/a b"}],
        "metadata": {"title": "T"}, "statistics": {"levels": {"input": {"loudness": [-20, "LUFS"]}}}}})",
    R"({"form_errors": {"title": ["Too long.", 2], "bitrate": {"x": null}}, "error_message": {"code": 5}})",
    R"({"error_message": "Credits exhausted.", "status_code": 402, "data": null})",
    R"([{"data": 1}, "text", 1e400, -0, 18446744073709551616, "\ud800"])",
};

// Works on its own copy and applies one to five edits, each to the result of the one before. The
// text can therefore shrink to nothing or collect several long insertions.
std::string mutate(std::string text, std::mt19937& random) {
    // The explicit length is needed because the text contains a zero byte, which would otherwise
    // end it after eleven characters.
    static const std::string INTERESTING("{}[]\",:;=@\\\0 \x7f\xc3\xff", 16);
    // Both ends are included, so an index must be drawn with size() - 1, and pick(1) is a coin
    // toss.
    auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(random); };
    const int edits = 1 + static_cast<int>(pick(4));
    for (int i = 0; i < edits; ++i) {
        // An empty text needs the special case, since size() - 1 would wrap around to a huge
        // number. Otherwise the position lies inside the text, as insert and erase require.
        const std::size_t at = text.empty() ? 0 : pick(text.size() - 1);
        switch (pick(6)) {
            case 0:
                if (!text.empty()) text[at] = INTERESTING[pick(INTERESTING.size() - 1)];
                break;
            case 1:
                if (!text.empty()) text[at] = static_cast<char>(pick(255));
                break;
            case 2:
                // Up to 200 opening brackets in one edit, and more when several edits choose this
                // case, to press on the nesting limit.
                text.insert(at, pick(200), pick(1) ? '[' : '{');
                break;
            case 3:
                text.erase(at, pick(40));
                break;
            case 4:
                // The start may equal the size, which substr allows and answers with an empty
                // text. The piece is a copy, so it can go back into the text it came from.
                text.insert(at, text.substr(pick(text.size()), pick(80)));
                break;
            case 5:
                text.insert(at, pick(1) ? ";Name=" : "@{Uuid=");
                break;
            default:
                text.insert(at, std::string(pick(3000), pick(1) ? 'a' : ';'));
                break;
        }
    }
    return text;
}

// Builds a random JSON value from the field names and texts the readers look for, so that many
// objects come close to a real reply.
json random_value(std::mt19937& random, int depth) {
    static const std::vector<std::string> KEYS = {"data",
                                                  "error_message",
                                                  "form_errors",
                                                  "preset_name",
                                                  "Name",
                                                  "name",
                                                  "uuid",
                                                  "Uuid",
                                                  "is_multitrack",
                                                  "IsMultitrack",
                                                  "algorithms",
                                                  "output_files",
                                                  "format",
                                                  "ending",
                                                  "status",
                                                  "status_string",
                                                  "speech_recognition",
                                                  "shownotes",
                                                  "filename",
                                                  "download_url"};
    static const std::vector<std::string> TEXTS = {
        "",         " ",    "True",  "false", "@{Name=A; Uuid=B}", "Name=",
        ";Uuid=x;", "Done", "Error", "mp3",   "\xc3\xa9"};
    auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(random); };
    // From depth 7 on only the first five cases can be drawn, none of which calls this function
    // again. That bounds the recursion, and arrays of at most five and objects of at most six
    // entries bound the width.
    switch (depth > 6 ? pick(4) : pick(6)) {
        case 0:
            return nullptr;
        case 1:
            return pick(1) == 1;
        case 2:
            // Widened to 64 bits before subtracting, so the result covers the signed 32-bit range
            // from -2147483648 to 2147483647.
            return static_cast<std::int64_t>(random()) - (1ll << 31);
        case 3:
            return std::uniform_real_distribution<double>(-1e300, 1e300)(random);
        case 4:
            return TEXTS[pick(TEXTS.size() - 1)];
        case 5: {
            json array = json::array();
            for (std::size_t i = pick(5); i > 0; --i) array.push_back(random_value(random, depth + 1));
            return array;
        }
        default: {
            json object = json::object();
            // A key drawn twice overwrites its earlier value, so the object may end up with fewer
            // entries than were drawn.
            for (std::size_t i = pick(6); i > 0; --i)
                object[KEYS[pick(KEYS.size() - 1)]] = random_value(random, depth + 1);
            return object;
        }
    }
}

// Everything the program does with a reply's data that a hostile reply can reach.
void use_reply(const std::string& body) {
    json data;
    // Only AuphonicError is an accepted way to fail. Another exception type passes through this
    // handler and fails the test.
    try {
        data = AuphonicClient::read_reply("fuzz.json", 200, "OK", body);
    } catch (const AuphonicError& error) {
        EXPECT_FALSE(std::string(error.what()).empty());
        return;
    }
    // Whatever read_reply() lets through must be within the nesting limit, because the steps below
    // work on the parsed value.
    EXPECT_TRUE(json_nesting_within(body));
    std::vector<PresetRecord> presets;
    // A single value is wrapped in an array, so objects, texts, numbers and null all reach
    // normalize_preset() too.
    const json elements = data.is_array() ? data : json::array({data});
    for (const auto& element : elements) {
        if (auto record = normalize_preset(element)) {
            EXPECT_FALSE(record->preset_name.empty());
            EXPECT_FALSE(record->uuid.empty());
            presets.push_back(std::move(*record));
        }
    }
    sort_presets(presets);
    (void)production_status_text(data);
    (void)data.dump(-1, ' ', true, json::error_handler_t::replace);
}

TEST(ReplyFuzzTest, MutatedRepliesNeverCrash) {
    // One generator runs through all rounds, so the input of a round depends on the draws before
    // it. To repeat round 7, the loop has to start from 0.
    std::mt19937 random(SEED);
    for (int i = 0; i < MUTATIONS; ++i) {
        const std::string body = mutate(SEEDS[i % SEEDS.size()], random);
        SCOPED_TRACE(i);
        use_reply(body);
    }
}

TEST(ReplyFuzzTest, GeneratedRepliesNeverCrash) {
    // A different seed keeps this run from repeating the random sequence of the mutation test.
    std::mt19937 random(SEED + 1);
    for (int i = 0; i < GENERATED; ++i) {
        json reply = random_value(random, 0);
        // Even rounds wrap the value in "data" as the service does, and odd rounds send it bare.
        if (i % 2 == 0) reply = json{{"data", reply}};
        SCOPED_TRACE(i);
        // dump() throws on invalid UTF-8, so the texts and keys in random_value() have to stay
        // valid.
        use_reply(reply.dump());
        // Feeds the generated values in directly as well, so they reach the preset reader even
        // when read_reply() refused the body.
        for (const auto& element : reply.is_array() ? reply : json::array({reply}))
            (void)normalize_preset(element);
    }
}

}  // namespace
}  // namespace tarnwick
