// The processing settings window under Xvfb: its controls, choices made as a
// user makes them becoming AlgorithmSettings, reopening, the labels that follow
// other choices, the Studio Voice confirmation and several tracks edited at once.
#include "dialogs/processing_dialog.h"

#include <gtest/gtest.h>
#include <wx/choice.h>

#include <utility>
#include <vector>

#include "dialog_test_support.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"
#include "ui/naming.h"
#include "ui/wx_prompts.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::choose;
using testing::entries_of;
using testing::queue_opening;
using testing::ScriptedPrompts;
using F = ProcessingField;

// Entries chosen in this order; the order matters where labels follow another choice.
using Steps = std::vector<std::pair<ProcessingField, std::string>>;

PresetRecord preset_with(json algorithms) {
    PresetRecord preset;
    preset.preset_name = "Podcast";
    preset.uuid = "u-pod";
    preset.algorithms = std::move(algorithms);
    return preset;
}

// Runs the dialog without a user: prompts takes the place of the modal loop and performs queued
// actions where a window would wait for input.
class ProcessingDialogTest : public ::testing::Test {
protected:
    // Shared by the dialogs of one test, so asked keeps growing over several run calls unless a
    // test clears it.
    ScriptedPrompts prompts;

    // Opens a dialog on `initial`, makes the `steps` and presses OK (or `result`).
    std::optional<AlgorithmSettings> run(const AlgorithmSettings& initial, const Steps& steps,
                                         const PresetRecord* preset = nullptr, int result = wxID_OK) {
        ProcessingDialog dialog(nullptr, "Singletrack processing settings", initial, preset, prompts);
        // The opening must be queued before values(), which opens the dialog and looks for the
        // actions to perform.
        queue_opening<ProcessingDialog>(
            prompts,
            [steps](ProcessingDialog& shown) {
                // Labels are matched against the entries shown at that moment, so a step may name
                // a label that an earlier step brought about.
                for (const auto& [field, label] : steps) choose(shown.choice(field), label);
            },
            result);
        // Empty when the dialog is cancelled or the Studio Voice question is answered with no.
        return dialog.values();
    }
};

TEST_F(ProcessingDialogTest, TwelveNamedChoicesOnTheirFirstEntriesAndOkWithoutChangesOverridesNothing) {
    ProcessingDialog dialog(nullptr, PROCESSING_DIALOG_TITLE, json::object(), nullptr, prompts);
    EXPECT_EQ(dialog.GetTitle(), "Processing settings");
    EXPECT_TRUE(dialog.GetName().empty());
    EXPECT_TRUE(dialog.HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(dialog.GetSize(), wxSize(650, 700));
    const auto& table = processing_choices();
    for (std::size_t index = 0; index < table.size(); ++index) {
        // Relies on the enumerators of ProcessingField having the same order as the table.
        wxChoice* control = dialog.choice(static_cast<ProcessingField>(index));
        EXPECT_EQ(control->GetName().utf8_string(), table[index].label);
        EXPECT_EQ(control->GetSelection(), 0) << table[index].label;
        EXPECT_EQ(control->GetCount(), table[index].entries.size()) << table[index].label;
        EXPECT_TRUE(control->GetParent()->GetName().empty());
    }
    EXPECT_EQ(entries_of(dialog.choice(F::METHOD)).at(5),
              "Classic denoiser; automatically uses quiet sections; no separate sample file");
    EXPECT_EQ(entries_of(dialog.choice(F::NOISE_AMOUNT)).at(1), "Method default");
    EXPECT_EQ(entries_of(dialog.choice(F::COMPRESSOR)).at(0), "Use preset compression method");
    // No preset and no measurement: the unit is not known.
    EXPECT_EQ(entries_of(dialog.choice(F::TARGET)).at(9), "-23 (preset units)");

    queue_opening<ProcessingDialog>(prompts, [](ProcessingDialog&) {});
    const auto result = dialog.values();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, json::object());
    EXPECT_TRUE(prompts.asked.size() == 1 && prompts.asked[0].kind == "dialog");
}

struct ChoiceCase {
    const char* description;
    // Each label is also looked up after reopening, so a step here must not be undone or
    // relabelled by a later one.
    Steps steps;
    json expected;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.description;
}

// Adds the parameter through WithParamInterface because ProcessingDialogTest already derives from
// Test; TestWithParam would bring in a second Test base.
class ProcessingChoiceTest : public ProcessingDialogTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ProcessingChoiceTest, ChoicesBecomeSettingsAndReopeningShowsThemUnchanged) {
    const ChoiceCase& c = GetParam();
    const auto result = run(json::object(), c.steps);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, c.expected);

    // Reopened on the result: every chosen entry shows again, and OK without
    // changes keeps the settings as they were.
    ProcessingDialog reopened(nullptr, PROCESSING_DIALOG_TITLE, *result, nullptr, prompts);
    // This also shows that labels depending on another field are restored: -16 dB RMS can appear
    // again only if the loaded measurement has set the unit.
    for (const auto& [field, label] : c.steps) {
        EXPECT_EQ(reopened.choice(field)->GetStringSelection().utf8_string(), label);
    }
    // serialize gives the settings for the controls as they stand, without opening the dialog, so
    // no actions are queued for it.
    EXPECT_EQ(reopened.serialize(), *result);
}

// The classic method comes before the noise amount because that field offers Auto only after the
// method is chosen, and RMS comes before its target because the entry reads -16 (preset units)
// until then. The wording does not reach the settings: Auto and Full both write 0, as Method
// default does in the table, and -16 is written whatever unit is shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessingChoiceTest,
    ::testing::Values(
        ChoiceCase{"OffWinsOverAReverbAmount",
                   {{F::METHOD, "Off"}, {F::REVERB, "6 dB"}},
                   {{"denoise", false}, {"deverbamount", 6}}},
        ChoiceCase{"CompressionSwitchesTheLevelerOn",
                   {{F::COMPRESSOR, "Hard compression"}},
                   {{"compressor", "hard"}, {"leveler", true}}},
        ChoiceCase{"DisabledLevelerKeepsItsStrength",
                   {{F::LEVELER, "Disabled"}, {F::STRENGTH, "50 percent"}},
                   {{"leveler", false}, {"levelerstrength", 50}}},
        ChoiceCase{"HumOffAlone", {{F::HUM, "Off"}}, {{"dehumamount", -1}, {"denoise", true}}},
        ChoiceCase{
            "ClassicAutoWritesZero",
            {{F::METHOD, "Classic denoiser; automatically uses quiet sections; no separate sample file"},
             {F::NOISE_AMOUNT, "Auto"},
             {F::HUM, "50 hertz"}},
            {{"denoise", true}, {"denoisemethod", "classic"}, {"denoiseamount", 0}, {"dehum", 50}}},
        ChoiceCase{"RmsTargetSwitchesNormalizationOn",
                   {{F::LOUDNESS_METHOD, "RMS for Audible or ACX"}, {F::TARGET, "-16 dB RMS"}},
                   {{"loudnessmethod", "rms"}, {"loudnesstarget", -16}, {"normloudness", true}}},
        ChoiceCase{"TargetInPresetUnits",
                   {{F::TARGET, "-16 (preset units)"}},
                   {{"loudnesstarget", -16}, {"normloudness", true}}},
        ChoiceCase{"DisabledNormalizationWinsOverItsMeasurement",
                   {{F::FILTERING, "Voice AutoEQ"},
                    {F::NORMALIZATION, "Disabled"},
                    {F::LOUDNESS_METHOD, "Dialog loudness"}},
                   {{"filtering", true},
                    {"filtermethod", "autoeq"},
                    {"normloudness", false},
                    {"loudnessmethod", "dialog"}}},
        ChoiceCase{"DisableFilteringAndSpeechIsolationAtFull",
                   {{F::METHOD, "Speech isolation; removes music and ambience"},
                    {F::BREATH, "Full"},
                    {F::FILTERING, "Disable filtering"}},
                   {{"denoise", true},
                    {"denoisemethod", "speech_isolation"},
                    {"debreathamount", 0},
                    {"filtering", false}}}),
    [](const auto& info) { return std::string(info.param.description); });

TEST_F(ProcessingDialogTest, ReopeningAnExplicitCompressionShowsTheLevelerEnabled) {
    ProcessingDialog dialog(nullptr, PROCESSING_DIALOG_TITLE, {{"compressor", "soft"}, {"leveler", true}},
                            nullptr, prompts);
    EXPECT_EQ(dialog.choice(F::COMPRESSOR)->GetStringSelection(), "Soft compression");
    EXPECT_EQ(dialog.choice(F::LEVELER)->GetStringSelection(), "Enabled");
    // A value that no entry represents shows "Use preset" and is dropped.
    ProcessingDialog unknown(nullptr, PROCESSING_DIALOG_TITLE,
                             {{"levelerstrength", 55}, {"loudnesstarget", -40}}, nullptr, prompts);
    EXPECT_EQ(unknown.choice(F::STRENGTH)->GetSelection(), 0);
    EXPECT_EQ(unknown.choice(F::TARGET)->GetSelection(), 0);
    // Neither 55 percent nor -40 has an entry. Both keys are gone from the result, and no leveler
    // or normloudness is added, since fields on the preset entry write nothing.
    EXPECT_EQ(unknown.serialize(), json::object());
}

TEST_F(ProcessingDialogTest, MethodDefaultEntriesFollowTheDenoisingMethodAndKeepTheSelection) {
    ProcessingDialog dialog(nullptr, PROCESSING_DIALOG_TITLE, json::object(), nullptr, prompts);
    choose(dialog.choice(F::NOISE_AMOUNT), "Method default");
    choose(dialog.choice(F::BREATH), "Method default");
    // Reads the entry for value 0 of each amount anew on each call. It sits at index 1 for noise
    // and at 2 for reverb and breath, where one more entry comes before it.
    const auto first_entries = [&] {
        return std::vector<std::string>{entries_of(dialog.choice(F::NOISE_AMOUNT)).at(1),
                                        entries_of(dialog.choice(F::REVERB)).at(2),
                                        entries_of(dialog.choice(F::BREATH)).at(2)};
    };
    using Labels = std::vector<std::string>;
    choose(dialog.choice(F::METHOD), "Dynamic denoiser; keeps voice and music");
    EXPECT_EQ(first_entries(), (Labels{"Full", "Full", "Full"}));
    choose(dialog.choice(F::METHOD),
           "Static denoiser; works without a quiet section; keeps music and ambience");
    // The static method reads Full for noise and reverb but Method default for breath, so the
    // wording has to be worked out per field and not once per method.
    EXPECT_EQ(first_entries(), (Labels{"Full", "Full", "Method default"}));
    choose(dialog.choice(F::METHOD),
           "Classic denoiser; automatically uses quiet sections; no separate sample file");
    EXPECT_EQ(first_entries(), (Labels{"Auto", "Method default", "Method default"}));
    choose(dialog.choice(F::METHOD), "Off");
    EXPECT_EQ(first_entries(), (Labels{"Method default", "Method default", "Method default"}));
    // Both selections have come through four changes of method; losing them would silently turn
    // the choice back into the preset's.
    EXPECT_EQ(dialog.choice(F::NOISE_AMOUNT)->GetSelection(), 1);
    EXPECT_EQ(dialog.choice(F::BREATH)->GetSelection(), 2);
}

TEST_F(ProcessingDialogTest, TargetUnitsFollowTheMeasurementOrThePresetsMethod) {
    // The preset names a measurement, so the targets can show a real unit although the measurement
    // field itself is on Use preset.
    const PresetRecord preset = preset_with({{"loudnessmethod", "program"}});
    ProcessingDialog dialog(nullptr, PROCESSING_DIALOG_TITLE, json::object(), &preset, prompts);
    const auto ends_all_in = [&](const std::string& unit) {
        const auto labels = entries_of(dialog.choice(F::TARGET));
        // Starts at 1 because entry 0 is Use preset and has no unit. Index 9 must be -23, as -23 +
        // 32 = 9.
        for (std::size_t index = 1; index < labels.size(); ++index) {
            if (!labels[index].ends_with(" " + unit)) return false;
        }
        return labels.size() == 20 && labels[9] == "-23 " + unit;
    };
    EXPECT_TRUE(ends_all_in("LUFS"));
    choose(dialog.choice(F::TARGET), "-18 LUFS");
    // The explicit measurement outranks the preset's program loudness, and the target stays on
    // index 14 (-18 + 32) with its new wording.
    choose(dialog.choice(F::LOUDNESS_METHOD), "RMS for Audible or ACX");
    EXPECT_TRUE(ends_all_in("dB RMS"));
    EXPECT_EQ(dialog.choice(F::TARGET)->GetStringSelection(), "-18 dB RMS");
    choose(dialog.choice(F::LOUDNESS_METHOD), "Use preset");
    // Back on Use preset, the unit comes from the preset again and not from the RMS choice that
    // went before.
    EXPECT_TRUE(ends_all_in("LUFS"));
    // The preset's method changes only the labels, never what is written.
    EXPECT_EQ(dialog.serialize(), (json{{"loudnesstarget", -18}, {"normloudness", true}}));
}

TEST_F(ProcessingDialogTest, HelpNamesWhatThePresetHoldsAndWhatKeepsAChoiceFromApplying) {
    const PresetRecord preset =
        preset_with({{"denoise", true}, {"denoisemethod", "dynamic"}, {"leveler", true}});
    ProcessingDialog dialog(nullptr, PROCESSING_DIALOG_TITLE, json::object(), &preset, prompts);
    EXPECT_NE(context_description(dialog.choice(F::METHOD)).find("Saved preset choice: "), std::string::npos);
    EXPECT_NE(context_description(dialog.choice(F::REVERB)).find("Preset denoising method: "),
              std::string::npos);

    ProcessingDialog without_preset(nullptr, PROCESSING_DIALOG_TITLE, json::object(), nullptr, prompts);
    EXPECT_EQ(context_description(without_preset.choice(F::METHOD)).find("Saved preset choice: "),
              std::string::npos);

    choose(dialog.choice(F::METHOD), "Off");
    choose(dialog.choice(F::REVERB), "6 dB");
    // Read after both choices, because the help reflects the state of the other controls. Reverb
    // keeps its 6 dB; the text just says that Off wins, in line with settings that hold denoise
    // false beside deverbamount 6.
    const std::string reverb_help = context_description(dialog.choice(F::REVERB));
    EXPECT_NE(reverb_help.find("Current denoising method: Off."), std::string::npos);
    EXPECT_NE(reverb_help.find("Denoising is currently Off, so this choice will not be applied."),
              std::string::npos);

    choose(dialog.choice(F::NORMALIZATION), "Disabled");
    const std::string target_help = context_description(dialog.choice(F::TARGET));
    EXPECT_NE(target_help.find("Current loudness measurement: Use preset."), std::string::npos);
    EXPECT_NE(
        target_help.find("Loudness normalization is currently Disabled, so this choice will not be applied."),
        std::string::npos);
}

TEST_F(ProcessingDialogTest, StudioVoiceMustBeConfirmedAndNoDiscardsTheOpening) {
    const Steps studio = {{F::FILTERING, "Studio Voice Beta; may alter voices"}, {F::LEVELER, "Enabled"}};

    // Queued ahead of the run, since the question comes while values() is still at work, after OK.
    prompts.message_answers.push_back(Prompts::Answer::no);
    // Answering no throws away the whole opening, so the leveler choice made beside the filter is
    // lost too.
    EXPECT_FALSE(run(json::object(), studio));
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[1].kind, "message");
    EXPECT_EQ(prompts.asked[1].title, "Confirm Studio Voice Beta");
    EXPECT_EQ(
        prompts.asked[1].text,
        "Studio Voice Beta can substantially alter or distort voices. Continue with Studio Voice Beta?");

    prompts.message_answers.push_back(Prompts::Answer::yes);
    const auto confirmed = run(json::object(), studio);
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(*confirmed, (json{{"filtering", true}, {"filtermethod", "studiovoice"}, {"leveler", true}}));

    // Cancel asks nothing and gives nothing back.
    prompts.asked.clear();
    // No answer is queued here, and the single record is the dialog: the question belongs to OK.
    EXPECT_FALSE(run(json::object(), studio, nullptr, wxID_CANCEL));
    EXPECT_EQ(prompts.asked.size(), 1u);
}

TEST_F(ProcessingDialogTest, GroupEditAppliesOnlyTheChangedControlsToEachTrack) {
    // The first track switches the leveler off and the second says nothing about it, which decides
    // below whether the compressor adds leveler true.
    const json first = {{"leveler", false}, {"denoise", true}, {"denoisemethod", "static"}};
    const json second = {{"normloudness", true}, {"loudnesstarget", -20}};
    ProcessingDialog dialog(nullptr, PROCESSING_DIALOG_TITLE, first, nullptr, prompts);
    // Has to be taken before any choice is made, as it is the baseline that changed controls are
    // measured against.
    const ProcessingSelection opened = dialog.selection();
    // A change set back counts as untouched.
    choose(dialog.choice(F::TARGET), "-16 (preset units)");
    choose(dialog.choice(F::TARGET), "Use preset");
    choose(dialog.choice(F::COMPRESSOR), "Hard compression");
    const ProcessingSelection shown = dialog.selection();

    EXPECT_EQ(
        dialog.apply_changed_to(first, opened),
        (json{{"leveler", false}, {"denoise", true}, {"denoisemethod", "static"}, {"compressor", "hard"}}));
    // The target was touched and set back, so -20 stays; the compressor is the real change, and
    // with no leveler key of its own this track gets leveler true.
    EXPECT_EQ(
        dialog.apply_changed_to(second, opened),
        (json{{"normloudness", true}, {"loudnesstarget", -20}, {"compressor", "hard"}, {"leveler", true}}));
    // Working out one track must leave the controls as they are, because the same dialog is
    // applied to the next track.
    EXPECT_EQ(dialog.selection(), shown);
}

TEST_F(ProcessingDialogTest, RealModalOpeningEndsWithTheOkButton) {
    WxPrompts real;
    ProcessingDialog dialog(nullptr, "Batch processing settings", {{"denoise", false}}, nullptr, real);
    // Posted before values(), which does not return until the dialog is closed; the loop inside it
    // runs the action. The reference stays valid because the dialog outlives both calls.
    dialog.CallAfter([&dialog] {
        choose(dialog.choice(F::STRENGTH), "70 percent");
        testing::press(dialog, wxID_OK);
    });
    const auto result = dialog.values();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (json{{"denoise", false}, {"levelerstrength", 70}, {"leveler", true}}));

    // Opens the same object a second time; Cancel gives no result although the first opening was
    // accepted.
    dialog.CallAfter([&dialog] { testing::press(dialog, wxID_CANCEL); });
    EXPECT_FALSE(dialog.values());
}

}  // namespace
}  // namespace tarnwick
