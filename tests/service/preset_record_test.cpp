/*
 * Checks how one element of a preset list becomes a PresetRecord, and how the records are sorted.
 * normalize_preset() accepts a JSON object or the legacy text "@{Name=...; Uuid=...}" and returns
 * nothing when the name or the identifier is missing. Optional details that are malformed are left
 * out without rejecting the preset. Sorting works on the finished records and ignores the case of
 * names.
 */
#include "service/preset_record.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using nlohmann::json;

// The blank uuid and the unknown "extra" disappear from speech_recognition. Of the four output
// files, the text "junk" and the one whose format is a number are dropped, and the mp3 entry loses
// its bitrate. The flag " TRUE " counts as true despite spaces and capitals.
TEST(PresetRecordTest, ObjectFormKeepsOnlyWellFormedDetails) {
    const json element = {
        {"preset_name", "Speech"},
        {"uuid", "u1"},
        {"is_multitrack", " TRUE "},
        {"algorithms", {{"denoise", true}}},
        {"speech_recognition",
         {{"type", "whisper"}, {"uuid", "  "}, {"language", "en"}, {"shownotes", true}, {"extra", 1}}},
        {"output_files", json::array({{{"format", "mp3"}, {"bitrate", 128}},
                                      {{"format", "aac"}, {"ending", "m4a"}},
                                      "junk",
                                      {{"format", 5}}})}};
    const auto record = normalize_preset(element);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->preset_name, "Speech");
    EXPECT_EQ(record->uuid, "u1");
    EXPECT_TRUE(record->is_multitrack);
    EXPECT_EQ(record->algorithms, (json{{"denoise", true}}));
    EXPECT_EQ(record->speech_recognition,
              (json{{"type", "whisper"}, {"language", "en"}, {"shownotes", true}}));
    // Must stop the test on failure, because the next check dereferences the optional.
    ASSERT_TRUE(record->output_files);
    EXPECT_EQ(*record->output_files,
              (std::vector<json>{{{"format", "mp3"}}, {{"format", "aac"}, {"ending", "m4a"}}}));
}

TEST(PresetRecordTest, MultitrackFlagAndNameVariants) {
    struct Case {
        json element;
        bool multitrack;
    };
    // The text "yes" does not count as true, but the number 1 does. When both spellings of the
    // flag are present, is_multitrack decides, even when it is false. An empty preset_name does
    // not block the search, so "name" is used instead.
    const std::vector<Case> cases = {
        {{{"Name", "A"}, {"Uuid", "1"}, {"IsMultitrack", true}}, true},
        {{{"name", "A"}, {"uuid", "1"}, {"is_multitrack", "yes"}}, false},
        {{{"name", "A"}, {"uuid", "1"}, {"is_multitrack", 1}}, true},
        {{{"name", "A"}, {"uuid", "1"}, {"is_multitrack", false}, {"IsMultitrack", true}}, false},
        {{{"preset_name", ""}, {"name", "A"}, {"uuid", "1"}}, false},
    };
    for (const auto& c : cases) {
        const auto record = normalize_preset(c.element);
        ASSERT_TRUE(record) << c.element.dump();
        EXPECT_EQ(record->preset_name, "A");
        EXPECT_EQ(record->is_multitrack, c.multitrack) << c.element.dump();
        // Details absent from the element stay unset, which differs from being present but empty.
        EXPECT_FALSE(record->algorithms);
        EXPECT_FALSE(record->output_files);
    }
}

// Values lose the spaces around them, so " Music show " becomes "Music show", and the keys match
// in any of the cases shown.
TEST(PresetRecordTest, LegacyTextForm) {
    const auto record = normalize_preset("@{Name= Music show ; Uuid=abc123; IsMultitrack=True}");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->preset_name, "Music show");
    EXPECT_EQ(record->uuid, "abc123");
    EXPECT_TRUE(record->is_multitrack);

    const auto lower = normalize_preset("@{name=Talk;uuid=x9;ismultitrack=false}");
    ASSERT_TRUE(lower);
    EXPECT_FALSE(lower->is_multitrack);

    // An object without a usable name is read through its JSON text.
    EXPECT_FALSE(normalize_preset(json{{"uuid", "1"}}));
    EXPECT_FALSE(normalize_preset("@{Name=No identifier; IsMultitrack=True}"));
    // "Name=" counts only at the start of a field. Here it is part of the value of Title, so the
    // text has an identifier but no name.
    EXPECT_FALSE(normalize_preset("@{Title=Name=Hidden; Uuid=1}"));
    EXPECT_FALSE(normalize_preset(42));
    EXPECT_FALSE(normalize_preset(nullptr));
}

// The identifiers number the input order, so the expected list shows where each record went. The
// three spellings of alpha keep their order 2, 4, 5, and beta keeps 1, 7. Folding must reach
// beyond ASCII for ÉCHO and écho to count as equal and stay 3, 6.
TEST(PresetRecordTest, SortFoldsCaseAndKeepsServiceOrderForEqualNames) {
    std::vector<PresetRecord> presets;
    for (const auto& [name, uuid] : std::vector<std::pair<std::string, std::string>>{{"beta", "1"},
                                                                                     {"Alpha", "2"},
                                                                                     {"ÉCHO", "3"},
                                                                                     {"alpha", "4"},
                                                                                     {"ALPHA", "5"},
                                                                                     {"écho", "6"},
                                                                                     {"Beta", "7"}}) {
        PresetRecord record;
        record.preset_name = name;
        record.uuid = uuid;
        presets.push_back(record);
    }
    sort_presets(presets);
    std::vector<std::string> uuids;
    for (const auto& preset : presets) uuids.push_back(preset.uuid);
    EXPECT_EQ(uuids, (std::vector<std::string>{"2", "4", "5", "1", "7", "3", "6"}));
}

}  // namespace
}  // namespace tarnwick
