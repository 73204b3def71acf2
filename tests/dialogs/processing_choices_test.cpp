/*
 * Checks the table that maps dialog entries to JSON settings, and the functions that translate in
 * both directions. A selection holds one entry index per field, with index 0 leaving the value to
 * the preset; select builds one from labels, settings_for turns it into JSON, selection_for reads
 * the JSON back and describe names the result. Writing can add a switch that was not chosen, such
 * as leveler beside a compressor, so stability is judged on the written JSON after reopening. The
 * last tests cover edits that reach several tracks and the question asked before Studio Voice.
 */
#include "choices/processing_choices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <set>

#include "processing_selection.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::Choices;
using testing::describe;
using testing::select;

// Pins the order, labels and sizes of the table, because selections are plain indexes into it:
// moving a field or inserting an entry changes what an index means.
TEST(ProcessingChoices, FieldsHaveTheirLabelsAndEntryCounts) {
    // Rows follow the order of FIELDS and the counts include the preset entry. Target loudness,
    // for instance, has 19 values from -31 to -13 plus that entry, which makes 20.
    const std::vector<std::pair<std::string, std::size_t>> expected = {
        {"Denoising method", 6},           {"Noise reduction amount", 11},
        {"Reverb reduction amount", 12},   {"Breath reduction amount", 12},
        {"Electrical hum reduction", 5},   {"Voice filtering and enhancement", 6},
        {"Adaptive leveler on or off", 3}, {"Adaptive leveler strength", 12},
        {"Compression method", 6},         {"Loudness normalization", 3},
        {"Loudness measurement", 4},       {"Target loudness", 20}};
    const auto& choices = processing_choices();
    // The loop reads FIELDS and expected with the same index, so a size mismatch has to end the
    // test here. A new field needs a row in expected as well.
    ASSERT_EQ(choices.size(), FIELDS.size());
    for (std::size_t index = 0; index < choices.size(); ++index) {
        SCOPED_TRACE(choices[index].label);
        EXPECT_EQ(choices[index].field, FIELDS[index]);
        EXPECT_EQ(choices[index].label, expected[index].first);
        ASSERT_EQ(choices[index].entries.size(), expected[index].second);
        // The first entry defers to the preset and writes nothing.
        EXPECT_TRUE(choices[index].entries[0].label.starts_with("Use preset"));
        EXPECT_EQ(choices[index].entries[0].writes, json::object());
    }
    EXPECT_EQ(processing_choice(ProcessingField::COMPRESSOR).entries[0].label,
              "Use preset compression method");
}

// Every entry writes only the service's keys, with booleans as JSON booleans,
// numbers as JSON integers and methods as strings.
TEST(ProcessingChoices, EntriesWriteOnlyKnownKeysWithTheirTypes) {
    // The three sets do not overlap, so a key's type follows from its name alone: denoise is a
    // switch, denoiseamount a number and denoisemethod a string.
    const std::set<std::string> booleans = {"denoise", "filtering", "leveler", "normloudness"};
    const std::set<std::string> integers = {"denoiseamount", "deverbamount",    "debreathamount", "dehum",
                                            "dehumamount",   "levelerstrength", "loudnesstarget"};
    const std::set<std::string> strings = {"denoisemethod", "filtermethod", "compressor", "loudnessmethod"};
    for (const ProcessingChoice& choice : processing_choices()) {
        for (const ProcessingEntry& entry : choice.entries) {
            SCOPED_TRACE(choice.label + ": " + entry.label);
            for (const auto& [key, value] : entry.writes.items()) {
                if (booleans.contains(key)) {
                    EXPECT_TRUE(value.is_boolean()) << key;
                } else if (integers.contains(key)) {
                    // Equality in nlohmann json compares numbers by value, so 6 and 6.0 would pass
                    // the mapping tests alike. This type check is what notices an amount written
                    // as a real.
                    EXPECT_TRUE(value.is_number_integer()) << key;
                } else if (strings.contains(key)) {
                    EXPECT_TRUE(value.is_string()) << key;
                } else {
                    ADD_FAILURE() << "unexpected key " << key;
                }
            }
        }
    }
}

// One round trip: the labels picked, the JSON they must give and the labels shown after loading
// that JSON. Chosen and reopened differ where writing adds a switch that has an entry of its own.
struct MappingCase {
    // Becomes the end of the generated test name, so GoogleTest needs it unique within the suite
    // and made of letters, digits and underscores.
    const char* name;
    Choices chosen;
    json settings;
    Choices reopened;  // what the dialog shows when reopened with `settings`
    // GoogleTest finds this through argument-dependent lookup; without it a failing case would be
    // printed as the raw bytes of the struct.
    friend void PrintTo(const MappingCase& test, std::ostream* out) { *out << test.name; }
};

class ChoiceMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(ChoiceMapping, WritesSettingsAndShowsThemAgain) {
    const MappingCase& test = GetParam();
    const json written = settings_for(select(test.chosen));
    EXPECT_EQ(written, test.settings);
    const ProcessingSelection reopened = selection_for(written);
    // describe leaves out the fields on their first entry, so a switch without an entry of its own
    // is expected to vanish here: hum Off writes denoise true, yet shows as hum Off alone.
    EXPECT_EQ(describe(reopened), test.reopened);
    // Accepting the reopened dialog unchanged keeps the settings.
    EXPECT_EQ(settings_for(reopened), written);
}

// The cases cover the switches that a choice brings with it. A compressor or strength writes
// leveler true, an amount, hum entry or denoising method writes denoise true, and a measurement or
// target writes normloudness true; an explicit Off or Disabled keeps the switch false while the
// other values are still written. Example: Hard compression alone gives compressor hard and
// leveler true, loads as Hard compression plus Enabled, and writes the same two keys again. Among
// the amounts, Off is -1 and Method default is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChoiceMapping,
    ::testing::Values(
        MappingCase{"NothingChosen", {}, json::object(), {}},
        MappingCase{"DenoisingOffWinsOverReverbAmount",
                    {{"method", "Off"}, {"reverb", "6 dB"}},
                    {{"denoise", false}, {"deverbamount", 6}},
                    {{"method", "Off"}, {"reverb", "6 dB"}}},
        MappingCase{"CompressionSwitchesLevelerOn",
                    {{"compressor", "Hard compression"}},
                    {{"compressor", "hard"}, {"leveler", true}},
                    {{"compressor", "Hard compression"}, {"leveler", "Enabled"}}},
        MappingCase{"DisabledLevelerWinsOverStrength",
                    {{"leveler", "Disabled"}, {"strength", "50 percent"}},
                    {{"leveler", false}, {"levelerstrength", 50}},
                    {{"leveler", "Disabled"}, {"strength", "50 percent"}}},
        MappingCase{"DisabledLevelerWinsOverCompression",
                    {{"leveler", "Disabled"}, {"compressor", "Compression off"}},
                    {{"leveler", false}, {"compressor", "off"}},
                    {{"leveler", "Disabled"}, {"compressor", "Compression off"}}},
        MappingCase{"HumOffAloneSwitchesDenoisingOn",
                    {{"hum", "Off"}},
                    {{"dehumamount", -1}, {"denoise", true}},
                    {{"hum", "Off"}}},
        MappingCase{
            "HumFrequencies",
            {{"hum", "60 hertz"},
             {"method", "Classic denoiser; automatically uses quiet sections; no separate sample file"}},
            {{"dehum", 60}, {"denoise", true}, {"denoisemethod", "classic"}},
            {{"hum", "60 hertz"},
             {"method", "Classic denoiser; automatically uses quiet sections; no separate sample file"}}},
        MappingCase{"HumAutoFrequency",
                    {{"hum", "Auto frequency"}},
                    {{"dehum", 0}, {"denoise", true}},
                    {{"hum", "Auto frequency"}}},
        MappingCase{
            "Hum50", {{"hum", "50 hertz"}}, {{"dehum", 50}, {"denoise", true}}, {{"hum", "50 hertz"}}},
        MappingCase{"TargetSwitchesNormalizationOn",
                    {{"target", "-16 LUFS"}},
                    {{"loudnesstarget", -16}, {"normloudness", true}},
                    {{"target", "-16 LUFS"}, {"normalization", "Enabled"}}},
        MappingCase{"DisabledNormalizationWinsOverMeasurementAndTarget",
                    {{"normalization", "Disabled"},
                     {"loudness_method", "RMS for Audible or ACX"},
                     {"target", "-31 LUFS"}},
                    {{"normloudness", false}, {"loudnessmethod", "rms"}, {"loudnesstarget", -31}},
                    {{"normalization", "Disabled"},
                     {"loudness_method", "RMS for Audible or ACX"},
                     {"target", "-31 LUFS"}}},
        MappingCase{
            "MeasurementsAndHighestTarget",
            {{"loudness_method", "Dialog loudness"}, {"target", "-13 LUFS"}, {"normalization", "Enabled"}},
            {{"loudnessmethod", "dialog"}, {"loudnesstarget", -13}, {"normloudness", true}},
            {{"loudness_method", "Dialog loudness"}, {"target", "-13 LUFS"}, {"normalization", "Enabled"}}},
        MappingCase{"ProgramLoudness",
                    {{"loudness_method", "Program loudness"}},
                    {{"loudnessmethod", "program"}, {"normloudness", true}},
                    {{"loudness_method", "Program loudness"}, {"normalization", "Enabled"}}},
        MappingCase{"MethodWithDefaultAndNumberedAmounts",
                    {{"method", "Dynamic denoiser; keeps voice and music"},
                     {"noise_amount", "Method default"},
                     {"breath", "Off"},
                     {"reverb", "36 dB"}},
                    {{"denoisemethod", "dynamic"},
                     {"denoise", true},
                     {"denoiseamount", 0},
                     {"debreathamount", -1},
                     {"deverbamount", 36}},
                    {{"method", "Dynamic denoiser; keeps voice and music"},
                     {"noise_amount", "Method default"},
                     {"breath", "Off"},
                     {"reverb", "36 dB"}}},
        MappingCase{"AmountWithoutMethodSwitchesDenoisingOn",
                    {{"noise_amount", "3 dB"}, {"breath", "Method default"}},
                    {{"denoiseamount", 3}, {"debreathamount", 0}, {"denoise", true}},
                    {{"noise_amount", "3 dB"}, {"breath", "Method default"}}},
        MappingCase{"SpeechIsolation",
                    {{"method", "Speech isolation; removes music and ambience"}},
                    {{"denoisemethod", "speech_isolation"}, {"denoise", true}},
                    {{"method", "Speech isolation; removes music and ambience"}}},
        MappingCase{"StaticDenoiser",
                    {{"method", "Static denoiser; works without a quiet section; keeps music and ambience"}},
                    {{"denoisemethod", "static"}, {"denoise", true}},
                    {{"method", "Static denoiser; works without a quiet section; keeps music and ambience"}}},
        MappingCase{"FilterMethods",
                    {{"filtering", "Studio Voice Beta; may alter voices"}},
                    {{"filtering", true}, {"filtermethod", "studiovoice"}},
                    {{"filtering", "Studio Voice Beta; may alter voices"}}},
        MappingCase{"HighPass",
                    {{"filtering", "High-pass filter"}},
                    {{"filtering", true}, {"filtermethod", "hipfilter"}},
                    {{"filtering", "High-pass filter"}}},
        MappingCase{"AutoEq",
                    {{"filtering", "Voice AutoEQ"}},
                    {{"filtering", true}, {"filtermethod", "autoeq"}},
                    {{"filtering", "Voice AutoEQ"}}},
        MappingCase{
            "Bandwidth",
            {{"filtering", "Voice AutoEQ plus bandwidth extension"}, {"compressor", "Soft compression"}},
            {{"filtering", true}, {"filtermethod", "bwe"}, {"compressor", "soft"}, {"leveler", true}},
            {{"filtering", "Voice AutoEQ plus bandwidth extension"},
             {"compressor", "Soft compression"},
             {"leveler", "Enabled"}}},
        MappingCase{"DisableFiltering",
                    {{"filtering", "Disable filtering"}},
                    {{"filtering", false}},
                    {{"filtering", "Disable filtering"}}},
        MappingCase{
            "EnabledLevelerWithCompression",
            {{"leveler", "Enabled"}, {"compressor", "Automatic compression"}, {"strength", "0 percent"}},
            {{"leveler", true}, {"compressor", "auto"}, {"levelerstrength", 0}},
            {{"leveler", "Enabled"}, {"compressor", "Automatic compression"}, {"strength", "0 percent"}}},
        MappingCase{
            "MediumCompression",
            {{"compressor", "Medium compression"}, {"strength", "100 percent"}},
            {{"compressor", "medium"}, {"levelerstrength", 100}, {"leveler", true}},
            {{"compressor", "Medium compression"}, {"strength", "100 percent"}, {"leveler", "Enabled"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// One direction only: a JSON value to load and the labels it must show. Loading may drop values
// here, so writing the result again need not give the same settings.
struct LoadCase {
    const char* name;
    // May be anything json can hold, including null or an array, which must load as an untouched
    // selection.
    json settings;
    Choices shown;
    friend void PrintTo(const LoadCase& test, std::ostream* out) { *out << test.name; }
};

class ShowingSavedSettings : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ShowingSavedSettings, ShowsTheEntriesThatStandForThem) {
    EXPECT_EQ(describe(selection_for(GetParam().settings)), GetParam().shown);
}

// A value shows an entry when it matches one; otherwise the field falls back to the preset entry.
// A false switch takes priority over the method stored beside it, and dehumamount -1 over a
// frequency. Numbers match by value: 6.0 shows 6 dB, 7 has no entry, and the string "6" or true
// shows nothing. The same -1 loads as Off for reverb but not for the noise amount, whose list is
// one entry shorter and has no Off. A bare denoise true or filtering true names no method, so
// nothing is shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShowingSavedSettings,
    ::testing::Values(
        LoadCase{"NotAnObject", json::array({json{{"leveler", true}}}), {}}, LoadCase{"Null", json(), {}},
        LoadCase{"DenoiseTrueWithoutMethod", {{"denoise", true}}, {}},
        LoadCase{"DenoiseFalseBeatsMethod",
                 {{"denoise", false}, {"denoisemethod", "dynamic"}},
                 {{"method", "Off"}}},
        LoadCase{
            "MethodWithoutSwitch",
            {{"denoisemethod", "classic"}},
            {{"method", "Classic denoiser; automatically uses quiet sections; no separate sample file"}}},
        LoadCase{"UnknownMethod", {{"denoise", true}, {"denoisemethod", "magic"}}, {}},
        LoadCase{"DisabledFilteringBeatsMethod",
                 {{"filtering", false}, {"filtermethod", "autoeq"}},
                 {{"filtering", "Disable filtering"}}},
        LoadCase{"FilterMethodWithoutSwitch",
                 {{"filtermethod", "bwe"}},
                 {{"filtering", "Voice AutoEQ plus bandwidth extension"}}},
        LoadCase{"FilteringTrueWithoutMethod", {{"filtering", true}}, {}},
        LoadCase{"HumOffBeatsFrequency", {{"dehumamount", -1}, {"dehum", 50}}, {{"hum", "Off"}}},
        LoadCase{"UnknownHum", {{"dehum", 45}, {"dehumamount", 3}}, {}},
        LoadCase{"NoiseAmountHasNoOff", {{"denoiseamount", -1}, {"deverbamount", -1}}, {{"reverb", "Off"}}},
        LoadCase{"AmountsByValue",
                 {{"denoiseamount", 6.0}, {"deverbamount", 7}, {"debreathamount", 0}},
                 {{"noise_amount", "6 dB"}, {"breath", "Method default"}}},
        LoadCase{"AmountOfAnotherType", {{"denoiseamount", "6"}, {"deverbamount", true}}, {}},
        LoadCase{"SwitchesMustBeBooleans", {{"leveler", "true"}, {"normloudness", 1}}, {}},
        LoadCase{"StrengthMustMatchAnEntry",
                 {{"levelerstrength", 55}, {"leveler", false}},
                 {{"leveler", "Disabled"}}},
        LoadCase{"UnknownStrings", {{"compressor", "extreme"}, {"loudnessmethod", "peak"}}, {}},
        LoadCase{"TargetOutOfRange",
                 {{"loudnesstarget", -12}, {"normloudness", true}},
                 {{"normalization", "Enabled"}}},
        LoadCase{"TargetBelowRange", {{"loudnesstarget", -32}}, {}},
        LoadCase{"TargetAsReal", {{"loudnesstarget", -23.0}}, {{"target", "-23 LUFS"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChoiceMapping, TargetEntryStandsForItsValue) {
    const auto& target = processing_choice(ProcessingField::TARGET);
    // Index 0 is the preset entry, so value + 32 turns -31 into 1, -23 into 9 and -13 into 19, the
    // last of the 20 entries.
    for (int value = -31; value <= -13; ++value) {
        ProcessingSelection selection{};
        selection[static_cast<std::size_t>(ProcessingField::TARGET)] = static_cast<std::size_t>(value + 32);
        // Picking a target is enough to switch normalization on, though the Loudness normalization
        // field stays on its preset entry.
        EXPECT_EQ(settings_for(selection), json({{"loudnesstarget", value}, {"normloudness", true}}));
        EXPECT_EQ(target.entries[value + 32].label, std::to_string(value) + " LUFS");
    }
}

TEST(ChoiceMapping, IndexPastTheEntriesThrows) {
    ProcessingSelection selection{};
    // The leveler has 3 entries, so 2 is the last valid index and 3 the first that must be refused
    // instead of read past the end.
    selection[static_cast<std::size_t>(ProcessingField::LEVELER)] = 3;
    EXPECT_THROW(settings_for(selection), std::out_of_range);
}

// Loading what was written and writing it again gives the same object, for
// every single entry and for many mixed selections.
TEST(ChoiceMapping, ReopeningAndAcceptingKeepsTheSettings) {
    const auto& choices = processing_choices();
    // Collects 100 selections that vary a single field, which is the sum of the entry counts, and
    // 2000 random ones. Entry 0 is included, so the untouched selection appears once per field.
    std::vector<ProcessingSelection> selections;
    for (std::size_t field = 0; field < choices.size(); ++field) {
        for (std::size_t entry = 0; entry < choices[field].entries.size(); ++entry) {
            ProcessingSelection selection{};
            selection[field] = entry;
            selections.push_back(selection);
        }
    }
    // A fixed seed repeats the same engine output on each run, so a failure can be reproduced with
    // the same standard library; the distribution below may map that output differently in
    // another.
    std::mt19937 random(20240611);
    for (int round = 0; round < 2000; ++round) {
        ProcessingSelection selection{};
        for (std::size_t field = 0; field < choices.size(); ++field) {
            // Both bounds are inclusive, hence the - 1; without it an index could fall one past
            // the last entry and settings_for would throw.
            selection[field] =
                std::uniform_int_distribution<std::size_t>(0, choices[field].entries.size() - 1)(random);
        }
        selections.push_back(selection);
    }
    for (const ProcessingSelection& selection : selections) {
        const json written = settings_for(selection);
        // Compares the JSON and not the selections, which may rightly differ: Soft compression
        // alone comes back with the leveler on Enabled. The dump names the settings that failed.
        ASSERT_EQ(settings_for(selection_for(written)), written) << written.dump();
    }
}

TEST(GroupEdit, OnlyChangedControlsReachEachTrack) {
    // Opened from the first track's settings; only Compression method changed.
    const json first = {
        {"denoise", true}, {"denoisemethod", "static"}, {"leveler", true}, {"levelerstrength", 30}};
    // Agrees with the first track on denoise alone; its leveler, normalization and hum values were
    // not what the dialog showed and must survive.
    const json second = {{"leveler", false}, {"normloudness", true}, {"dehum", 50}, {"denoise", true}};
    const ProcessingSelection opened = selection_for(first);
    ProcessingSelection current = opened;
    current[static_cast<std::size_t>(ProcessingField::COMPRESSOR)] =
        select({{"compressor", "Hard compression"}})[static_cast<std::size_t>(ProcessingField::COMPRESSOR)];

    json expected_first = first;
    expected_first["compressor"] = "hard";
    EXPECT_EQ(apply_changed_to(first, opened, current), expected_first);
    json expected_second = second;
    expected_second["compressor"] = "hard";  // its own Disabled leveler still wins
    EXPECT_EQ(apply_changed_to(second, opened, current), expected_second);
}

TEST(GroupEdit, ChangedControlReplacesTheTrackValueAndUnchangedOnesKeepIt) {
    // The track holds deverbamount 12 while the dialog shows 6 dB. Reverb is left alone below, so
    // 12 must survive; a 6 would mean that the whole selection was written.
    const json track = {{"denoise", true}, {"denoisemethod", "classic"}, {"deverbamount", 12}};
    const ProcessingSelection opened = select({{"method", "Off"}, {"reverb", "6 dB"}});
    // Both selections start equal, since a control counts as changed when its index in current
    // differs from that in opened; the track's own values take no part in that.
    ProcessingSelection current = opened;
    current[0] = select({{"method", "Dynamic denoiser; keeps voice and music"}})[0];
    EXPECT_EQ(apply_changed_to(track, opened, current),
              json({{"denoise", true}, {"denoisemethod", "dynamic"}, {"deverbamount", 12}}));
    // Nothing changed: the track keeps what it had.
    EXPECT_EQ(apply_changed_to(track, opened, opened), track);
}

// Voice AutoEQ shares the filtering field with Studio Voice, so the answer has to depend on the
// entry and not on whether filtering is in use.
TEST(StudioVoice, OnlyStudioVoiceNeedsConfirmation) {
    EXPECT_TRUE(
        needs_studio_voice_confirmation(select({{"filtering", "Studio Voice Beta; may alter voices"}})));
    EXPECT_FALSE(needs_studio_voice_confirmation(select({{"filtering", "Voice AutoEQ"}})));
    EXPECT_FALSE(needs_studio_voice_confirmation(ProcessingSelection{}));
}

}  // namespace
}  // namespace tarnwick
