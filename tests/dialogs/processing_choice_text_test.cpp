/*
 * Checks the texts shown for the processing choices: entry labels that change with other
 * selections, the loudness unit, and the help for a field. Most tests pass a map of field keys and
 * visible labels to select(), then hand the resulting selection and the preset's JSON to the text
 * functions. An explicit selection takes precedence over the preset, and the preset counts only
 * where the field is left at "Use preset". Labels are checked by position, because the same entry
 * can read differently under another method or unit. Two tests also run settings_for() to show
 * that a relabelled entry still writes its setting.
 */
#include "record_texts/processing_choice_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "processing_selection.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using ::testing::AllOf;
using testing::Choices;
using ::testing::Each;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::select;
using ::testing::StartsWith;

// Passed to select() as method labels and expected back word for word in the help. The help words
// a method saved in the preset separately: Classic is then "Classic denoiser; uses quiet
// sections", not the CLASSIC text.
const std::string DYNAMIC = "Dynamic denoiser; keeps voice and music";
const std::string SPEECH = "Speech isolation; removes music and ambience";
const std::string STATIC = "Static denoiser; works without a quiet section; keeps music and ambience";
const std::string CLASSIC = "Classic denoiser; automatically uses quiet sections; no separate sample file";

// The positions differ because the reverb list has "Off" at 1, before its default entry, while in
// the noise list the default entry at 1 is followed directly by "3 dB".
struct RelabelCase {
    std::string method;  // empty for "Use preset"
    std::string noise;   // Noise reduction entry 1
    std::string reverb;  // Reverb reduction entry 2
    std::string breath;  // Breath reduction entry 2
};

TEST(EntryLabels, MethodDefaultEntriesFollowTheDenoisingMethod) {
    // The default entry names the amount only where the method settles it. Static leaves breath at
    // "Method default" and Classic leaves both reverb and breath there, which agrees with the help
    // remarks that these methods do not treat them. With the method inherited or Off, all three
    // keep the general wording.
    const std::vector<RelabelCase> cases = {
        {"", "Method default", "Method default", "Method default"},
        {"Off", "Method default", "Method default", "Method default"},
        {DYNAMIC, "Full", "Full", "Full"},
        {SPEECH, "Full", "Full", "Full"},
        {STATIC, "Full", "Full", "Method default"},
        {CLASSIC, "Auto", "Method default", "Method default"},
    };
    // An empty preset, so the labels can depend on the selection alone.
    const json none = json::object();
    for (const RelabelCase& test : cases) {
        SCOPED_TRACE(test.method);
        // The amounts' own selections do not matter for their labels.
        Choices chosen = {{"noise_amount", "6 dB"}, {"reverb", "Off"}};
        // Leaving the key out keeps the method at "Use preset"; an empty string is only this
        // table's mark for that.
        if (!test.method.empty()) chosen["method"] = test.method;
        const ProcessingSelection selection = select(chosen);
        const auto noise = entry_labels(ProcessingField::NOISE_AMOUNT, selection, none);
        const auto reverb = entry_labels(ProcessingField::REVERB, selection, none);
        const auto breath = entry_labels(ProcessingField::BREATH, selection, none);
        EXPECT_EQ(noise[1], test.noise);
        EXPECT_EQ(reverb[2], test.reverb);
        EXPECT_EQ(breath[2], test.breath);
        // The neighbouring entries are checked as well, to show that relabelling touches the
        // default entry and does not shift the list.
        EXPECT_EQ(noise[0], "Use preset");
        EXPECT_EQ(noise[2], "3 dB");
        EXPECT_EQ(reverb[1], "Off");
        EXPECT_EQ(breath.back(), "36 dB");
    }
}

TEST(EntryLabels, ClassicAutoStillWritesZero) {
    ProcessingSelection selection = select({{"method", CLASSIC}});
    // Set by position because the wording of this entry changes with the method: "Auto" here,
    // "Full" under Dynamic.
    selection[static_cast<std::size_t>(ProcessingField::NOISE_AMOUNT)] = 1;
    EXPECT_EQ(entry_labels(ProcessingField::NOISE_AMOUNT, selection, json::object())[1], "Auto");
    // A missing key would fail too, since it reads as JSON null and null does not equal 0. "Auto"
    // therefore has to write an explicit zero.
    EXPECT_EQ(settings_for(selection)["denoiseamount"], 0);
}

// The chosen loudness method and the preset's method together decide the unit; the unit is given
// without a leading space because the test adds it.
struct UnitCase {
    const char* name;
    Choices chosen;
    json preset;
    std::string unit;
    friend void PrintTo(const UnitCase& test, std::ostream* out) { *out << test.name; }
};

class TargetLabels : public ::testing::TestWithParam<UnitCase> {};

TEST_P(TargetLabels, CarryTheUnitOfTheEffectiveMeasurement) {
    const UnitCase& test = GetParam();
    const ProcessingSelection selection = select(test.chosen);
    const auto labels = entry_labels(ProcessingField::TARGET, selection, test.preset);
    // Fatal because the checks below index up to 19. The size is "Use preset" plus the 19 whole
    // numbers from -31 to -13, so entry i stands for i - 32: entry 9 is -23.
    ASSERT_EQ(labels.size(), 20u);
    EXPECT_EQ(labels[0], "Use preset");
    EXPECT_EQ(labels[1], "-31 " + test.unit);
    EXPECT_EQ(labels[9], "-23 " + test.unit);
    EXPECT_EQ(labels[19], "-13 " + test.unit);
    // loudness_unit() is given only the position of the loudness method, not the whole selection,
    // and must agree with the labels.
    EXPECT_EQ(
        loudness_unit(selection[static_cast<std::size_t>(ProcessingField::LOUDNESS_METHOD)], test.preset),
        test.unit);
}

// "Rms" and "Program" pair an explicit choice with the opposite method in the preset, so they pass
// only if the choice wins. An absent method, an unknown one such as "peak", or a preset that is
// not an object all give "(preset units)".
INSTANTIATE_TEST_SUITE_P(
    Cases, TargetLabels,
    ::testing::Values(
        UnitCase{"Rms",
                 {{"loudness_method", "RMS for Audible or ACX"}},
                 {{"loudnessmethod", "program"}},
                 "dB RMS"},
        UnitCase{"Dialog", {{"loudness_method", "Dialog loudness"}}, json::object(), "LUFS"},
        UnitCase{"Program", {{"loudness_method", "Program loudness"}}, {{"loudnessmethod", "rms"}}, "LUFS"},
        UnitCase{"PresetProgram", {}, {{"loudnessmethod", "program"}}, "LUFS"},
        UnitCase{"PresetRms", {}, {{"loudnessmethod", "rms"}}, "dB RMS"},
        UnitCase{"NoPresetMethod", {}, json::object(), "(preset units)"},
        UnitCase{"PresetMethodUnknown", {}, {{"loudnessmethod", "peak"}}, "(preset units)"},
        UnitCase{"PresetNotAnObject", {}, json::array({"rms"}), "(preset units)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TargetLabels, PresetUnitsEntryStillWritesItsNumber) {
    // select() takes the entry's general wording, "-16 LUFS", although with no known measurement
    // the same entry is labelled "-16 (preset units)".
    const ProcessingSelection selection = select({{"target", "-16 LUFS"}});
    EXPECT_EQ(entry_labels(ProcessingField::TARGET, selection, json::object())[16], "-16 (preset units)");
    // The whole object is compared: choosing a target also writes normloudness as true, and
    // nothing else.
    EXPECT_EQ(settings_for(selection), json({{"loudnesstarget", -16}, {"normloudness", true}}));
}

// A null record, a record without algorithms and one whose algorithms are not an object all give
// an empty object, so callers can look up keys without checking the type first.
TEST(PresetAlgorithms, TakesTheRecordsObjectOnly) {
    EXPECT_EQ(preset_algorithms(nullptr), json::object());
    PresetRecord preset;
    preset.uuid = "u";
    EXPECT_EQ(preset_algorithms(&preset), json::object());
    preset.algorithms = json::array({1});
    EXPECT_EQ(preset_algorithms(&preset), json::object());
    preset.algorithms = json{{"leveler", true}};
    EXPECT_EQ(preset_algorithms(&preset), json({{"leveler", true}}));
}

// Expected when a reduction is chosen explicitly but the method stays at "Use preset". A reduction
// that is itself left at "Use preset" gets no such remark.
const std::string INHERITED_METHOD_REMARK =
    "An explicit reduction choice enables denoising while leaving its method inherited. Choose a method "
    "explicitly if you want to control which treatment is used.";
// Expected even when the breath choice is itself "Off", and in place of the breath remark.
const std::string DENOISING_OFF_REMARK = "Denoising is currently Off, so this choice will not be applied.";
const std::string CLASSIC_REVERB_REMARK =
    "Classic denoising does not reduce room echo. Select Dynamic, Speech isolation or Static to use this "
    "treatment.";
const std::string BREATH_REMARK =
    "This denoising method does not reduce breaths. Select Dynamic or Speech isolation to use this "
    "treatment.";
// Expected for hum under Speech isolation, but not under Classic, the method this control is meant
// for.
const std::string HUM_REMARK =
    "This separate hum control is intended for Classic denoising. The selected method handles background "
    "noise "
    "itself.";
// Shared by the strength and compression fields, and expected even when the compression is left to
// the preset.
const std::string LEVELER_REMARK =
    "The Adaptive leveler is currently Disabled, so this choice will not be applied.";
const std::string LOUDNESS_REMARK =
    "Loudness normalization is currently Disabled, so this choice will not be applied.";
// The help test looks only for remarks listed here, so a new one must be added or it is checked
// neither for presence nor for absence. The list copies the strings above, and so has to be
// defined after them.
const std::vector<std::string> ALL_REMARKS = {
    INHERITED_METHOD_REMARK, DENOISING_OFF_REMARK, CLASSIC_REVERB_REMARK, BREATH_REMARK, HUM_REMARK,
    LEVELER_REMARK,          LOUDNESS_REMARK};

// An empty remark equals no entry of ALL_REMARKS, so such a case requires every remark to be
// absent.
struct HelpCase {
    const char* name;
    ProcessingField field;
    Choices chosen;
    json preset;
    std::string opening;  // the help begins with this
    std::string remark;   // closes "What this does:"; empty for none
    friend void PrintTo(const HelpCase& test, std::ostream* out) { *out << test.name; }
};

class ChoiceHelp : public ::testing::TestWithParam<HelpCase> {};

TEST_P(ChoiceHelp, NamesTheContextAndWhatKeepsAChoiceFromApplying) {
    const HelpCase& test = GetParam();
    const std::string help = processing_choice_help(test.field, select(test.chosen), test.preset);
    // Most openings run on to "What this does:", which also proves that no further context line
    // stands before it. A few stop after the denoising method and leave that open.
    EXPECT_THAT(help, StartsWith(test.opening));
    EXPECT_THAT(help, HasSubstr("What this does:"));
    for (const std::string& remark : ALL_REMARKS) {
        if (remark == test.remark) {
            // The remark has to be a paragraph of its own and the last one before "When to use
            // it:", not merely occur somewhere in the text.
            EXPECT_THAT(help, HasSubstr("\n\n" + remark + "\n\nWhen to use it:"));
        } else {
            EXPECT_THAT(help, Not(HasSubstr(remark)));
        }
    }
}

// The saved preset choice is named only while the field is at "Use preset": an explicit 50 hertz
// hides a preset hum of 60, and 50 percent hides a strength of 70. The preset's method likewise
// disappears once a method is chosen. Saved values are worded like entries, so an amount of 0 with
// Classic reads "Auto" and a target of -23 with rms reads "-23 dB RMS". "BreathWithDynamic"
// selects "Method default" but expects "Full", since the help uses the relabelled entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChoiceHelp,
    ::testing::Values(
        HelpCase{
            "PresetHoldsClassicAuto",
            ProcessingField::NOISE_AMOUNT,
            {},
            {{"denoise", true}, {"denoisemethod", "classic"}, {"denoiseamount", 0}},
            "Current choice: Use preset.\n\nSaved preset choice: Auto.\n\nCurrent denoising method: Use "
            "preset.\n\nPreset denoising method: Classic denoiser; uses quiet sections.\n\nWhat this does:",
            ""},
        HelpCase{"ExplicitAmountWithInheritedMethod",
                 ProcessingField::REVERB,
                 {{"reverb", "6 dB"}},
                 json::object(),
                 "Current choice: 6 dB.\n\nCurrent denoising method: Use preset.\n\nWhat this does:",
                 INHERITED_METHOD_REMARK},
        HelpCase{"PresetMethodOnlyWhileMethodIsUsePreset",
                 ProcessingField::HUM,
                 {{"method", CLASSIC}, {"hum", "50 hertz"}},
                 {{"denoise", true}, {"denoisemethod", "dynamic"}, {"dehum", 60}},
                 "Current choice: 50 hertz.\n\nCurrent denoising method: " + CLASSIC + ".\n\nWhat this does:",
                 ""},
        HelpCase{"DenoisingOff",
                 ProcessingField::BREATH,
                 {{"method", "Off"}, {"breath", "Off"}},
                 json::object(),
                 "Current choice: Off.\n\nCurrent denoising method: Off.\n\nWhat this does:",
                 DENOISING_OFF_REMARK},
        HelpCase{
            "ReverbWithClassic",
            ProcessingField::REVERB,
            {{"method", CLASSIC}},
            json::object(),
            "Current choice: Use preset.\n\nCurrent denoising method: " + CLASSIC + ".\n\nWhat this does:",
            CLASSIC_REVERB_REMARK},
        HelpCase{"BreathWithStatic",
                 ProcessingField::BREATH,
                 {{"method", STATIC}, {"breath", "Method default"}},
                 json::object(),
                 "Current choice: Method default.\n\nCurrent denoising method: " + STATIC + ".",
                 BREATH_REMARK},
        HelpCase{"BreathWithDynamic",
                 ProcessingField::BREATH,
                 {{"method", DYNAMIC}, {"breath", "Method default"}},
                 json::object(),
                 "Current choice: Full.\n\nCurrent denoising method: " + DYNAMIC + ".",
                 ""},
        HelpCase{"HumWithSpeechIsolation",
                 ProcessingField::HUM,
                 {{"method", SPEECH}},
                 json::object(),
                 "Current choice: Use preset.\n\nCurrent denoising method: " + SPEECH + ".",
                 HUM_REMARK},
        HelpCase{"StrengthWithDisabledLeveler",
                 ProcessingField::STRENGTH,
                 {{"leveler", "Disabled"}, {"strength", "50 percent"}},
                 {{"levelerstrength", 70}},
                 "Current choice: 50 percent.\n\nWhat this does:",
                 LEVELER_REMARK},
        HelpCase{"CompressionInheritedWithDisabledLeveler",
                 ProcessingField::COMPRESSOR,
                 {{"leveler", "Disabled"}},
                 {{"compressor", "soft"}},
                 "Current choice: Use preset compression method.\n\nSaved preset choice: Soft "
                 "compression.\n\nWhat "
                 "this does:",
                 LEVELER_REMARK},
        HelpCase{"TargetWithDisabledNormalization",
                 ProcessingField::TARGET,
                 {{"normalization", "Disabled"}, {"loudness_method", "RMS for Audible or ACX"}},
                 {{"loudnesstarget", -23}, {"loudnessmethod", "rms"}},
                 "Current choice: Use preset.\n\nSaved preset choice: -23 dB RMS.\n\nCurrent loudness "
                 "measurement: RMS for Audible or ACX.\n\nWhat this does:",
                 LOUDNESS_REMARK},
        HelpCase{"MeasurementWithDisabledNormalization",
                 ProcessingField::LOUDNESS_METHOD,
                 {{"normalization", "Disabled"}, {"loudness_method", "Program loudness"}},
                 json::object(),
                 "Current choice: Program loudness.\n\nWhat this does:",
                 LOUDNESS_REMARK},
        HelpCase{"SwitchWithPresetValue",
                 ProcessingField::LEVELER,
                 {},
                 {{"leveler", false}},
                 "Current choice: Use preset.\n\nSaved preset choice: Disabled.\n\nWhat this does:",
                 ""},
        HelpCase{"NoPresetValueNoLine",
                 ProcessingField::METHOD,
                 {},
                 json::object(),
                 "Current choice: Use preset.\n\nWhat this does:",
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwick
