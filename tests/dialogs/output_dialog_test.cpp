// The output settings window under Xvfb: the format and bitrate choices, the
// three kinds of result (cancelled, the preset's outputs, one file), the rate
// kept across formats, and reopening a saved request.
#include "dialogs/output_dialog.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "choices/output_formats.h"
#include "dialog_test_support.h"
#include "support/scripted_prompts.h"
#include "ui/naming.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::choose;
using testing::entries_of;
using testing::queue_opening;
using testing::ScriptedPrompts;

// Compared as a whole with both the details text and its context description, so any change of
// wording in the dialog has to be repeated here. Adjacent literals join with nothing between them,
// so each piece carries its own trailing space.
constexpr const char* PRESET_DETAILS =
    "Uses the output formats saved in your preset. If it has no output formats, an MP3 at 320 kbps is "
    "created. "
    "This does not match the format of your original recording. To receive only WAV, choose WAV, 16-bit or "
    "WAV, "
    "24-bit.";
// Expected while MP3 is selected. WAV gets a different text, checked in WavTakesNoBitrate, because
// it has no rate to choose.
constexpr const char* RATE_DETAILS =
    "Creates one file in the selected format, replacing the preset's output formats. Use format default lets "
    "Auphonic choose the bitrate for this format; it does not add a second file.";

class OutputDialogTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no queued opening carries over from one
    // test to the next. The dialogs are locals of the test bodies and of run(), so this member
    // outlives them.
    ScriptedPrompts prompts;

    // Opens the dialog on `initial`, chooses the format and then the bitrate
    // (either may be empty to leave it) and ends with `result`.
    std::optional<OutputChoice> run(const OutputSpec& initial, const std::string& format,
                                    const std::string& bitrate, int result = wxID_OK) {
        OutputDialog dialog(nullptr, initial, prompts);
        // Queued before values() is called, since values() is what shows the dialog and plays the
        // queued step. The lambda holds references to the arguments of run(), which are still
        // alive then.
        queue_opening<OutputDialog>(
            prompts,
            [&](OutputDialog& shown) {
                // The format has to come first because it decides the bitrate entries. From the
                // preset entry the bitrate list holds only "Not used with this output choice", so
                // "320 kbps" could not be chosen before "MP3".
                if (!format.empty()) choose(shown.format_choice, format);
                if (!bitrate.empty()) choose(shown.bitrate_choice, bitrate);
            },
            result);
        return dialog.values();
    }
};

TEST_F(OutputDialogTest, OpensOnThePresetsOutputsWithNamedControls) {
    OutputDialog dialog(nullptr, std::nullopt, prompts, "Batch output settings");
    EXPECT_EQ(dialog.GetTitle(), "Batch output settings");
    // wxWidgets names a dialog "dialog" by default, so an empty name means that default was
    // replaced.
    EXPECT_TRUE(dialog.GetName().empty());
    EXPECT_TRUE(dialog.HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(dialog.GetSize(), wxSize(620, 420));
    EXPECT_EQ(dialog.format_choice->GetName(), "Output format");
    // The whole list is compared in order, so adding, renaming or moving a format fails here.
    // Position 0 matters most: it is the preset entry, and a saved request that matches no entry
    // falls back to it.
    EXPECT_EQ(entries_of(dialog.format_choice),
              (std::vector<std::string>{"Use preset output files; otherwise MP3 at 320 kbps", "MP3",
                                        "AAC audio, M4A file", "AAC audio, MP4 file", "WAV, 16-bit",
                                        "WAV, 24-bit", "FLAC", "Opus"}));
    EXPECT_EQ(dialog.format_choice->GetSelection(), 0);
    EXPECT_EQ(dialog.bitrate_choice->GetName(), "Output bitrate");
    EXPECT_EQ(entries_of(dialog.bitrate_choice),
              std::vector<std::string>{"Not used with this output choice"});
    EXPECT_FALSE(dialog.bitrate_choice->IsEnabled());
    EXPECT_EQ(dialog.details->GetName(), "Output details");
    EXPECT_FALSE(dialog.details->IsEditable());
    EXPECT_EQ(dialog.details->GetValue(), PRESET_DETAILS);
    EXPECT_EQ(context_description(dialog.details), PRESET_DETAILS);

    OutputDialog plain(nullptr, std::nullopt, prompts);
    EXPECT_EQ(plain.GetTitle(), "Output settings");
}

TEST_F(OutputDialogTest, Mp3WithABitrate) {
    const auto result = run(std::nullopt, "MP3", "320 kbps");
    ASSERT_TRUE(result);
    // The rate is stored as the number 320, not as the label "320 kbps"; JSON equality would tell
    // the two apart.
    EXPECT_EQ(result->spec, (json{{"format", "mp3"}, {"bitrate", 320}}));
}

TEST_F(OutputDialogTest, AacMp4WithTheFormatDefaultHasNoBitrate) {
    const auto result = run(std::nullopt, "AAC audio, MP4 file", "Use format default");
    ASSERT_TRUE(result);
    // Both AAC entries write the format "aac", and only the ending separates them. The format
    // default leaves the bitrate key out altogether instead of writing a null or a zero.
    EXPECT_EQ(result->spec, (json{{"format", "aac"}, {"ending", "mp4"}}));
}

TEST_F(OutputDialogTest, WavTakesNoBitrate) {
    // Starts from a saved rate of 192 so that the final check can show it does not survive the
    // move to WAV.
    OutputDialog dialog(nullptr, json{{"format", "mp3"}, {"bitrate", 192}}, prompts);
    choose(dialog.format_choice, "WAV, 24-bit");
    EXPECT_FALSE(dialog.bitrate_choice->IsEnabled());
    EXPECT_EQ(entries_of(dialog.bitrate_choice),
              std::vector<std::string>{"Not used with this output choice"});
    EXPECT_EQ(
        dialog.details->GetValue(),
        "Creates only WAV, 24-bit, replacing the preset's output formats. There is no bitrate to choose for "
        "this format. A sampling rate such as 44,100 Hz is a different setting; a particular sampling rate "
        "cannot be selected in this app.");
    // spec() reads the current controls without the dialog being shown, so this test queues no
    // opening.
    EXPECT_EQ(dialog.spec(), (json{{"format", "wav-24bit"}}));
}

TEST_F(OutputDialogTest, PresetEntryIgnoresAnEarlierBitrateAndCancelIsDistinct) {
    OutputDialog dialog(nullptr, json{{"format", "mp3"}}, prompts);
    // The reverse of the order in run(): the rate is picked while MP3 still offers it, then the
    // preset entry makes it irrelevant.
    queue_opening<OutputDialog>(prompts, [](OutputDialog& shown) {
        choose(shown.bitrate_choice, "128 kbps");
        choose(shown.format_choice, "Use preset output files; otherwise MP3 at 320 kbps");
    });
    // Two layers can be empty here: the result itself, and the spec inside it. The check of the
    // outer one is fatal because the next line dereferences it.
    const auto absent = dialog.values();
    ASSERT_TRUE(absent);                     // not cancelled
    EXPECT_FALSE(absent->spec.has_value());  // the preset's outputs

    // A format is picked before cancelling, which shows that the choice is dropped and not
    // returned.
    const auto cancelled = run(std::nullopt, "FLAC", "", wxID_CANCEL);
    EXPECT_FALSE(cancelled);
}

// One switch from MP3 to another format. The rate must be one that MP3 offers; shown is the
// bitrate entry selected after the switch. For example, 224 kbps moved to AAC M4A shows "Use
// format default", and the expected spec has no bitrate.
struct CarryCase {
    const char* description;
    const char* rate;
    const char* format;
    const char* shown;
    json expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CarryCase.
void PrintTo(const CarryCase& c, std::ostream* out) {
    *out << c.description;
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class OutputCarryTest : public OutputDialogTest, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(OutputCarryTest, ChosenRateIsKeptWhereTheNewFormatOffersIt) {
    const CarryCase& c = GetParam();
    OutputDialog dialog(nullptr, std::nullopt, prompts);
    // The dialog opens on the preset entry, where the bitrate list is disabled, so MP3 has to be
    // chosen before any rate.
    choose(dialog.format_choice, "MP3");
    EXPECT_TRUE(dialog.bitrate_choice->IsEnabled());
    EXPECT_EQ(dialog.details->GetValue(), RATE_DETAILS);
    choose(dialog.bitrate_choice, c.rate);
    choose(dialog.format_choice, c.format);
    EXPECT_EQ(dialog.bitrate_choice->GetStringSelection(), c.shown);
    EXPECT_EQ(dialog.spec(), c.expected);
}

// The descriptions become test name suffixes, so they must be unique and use only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputCarryTest,
    ::testing::Values(
        CarryCase{"AacOffers128",
                  "128 kbps",
                  "AAC audio, M4A file",
                  "128 kbps",
                  {{"format", "aac"}, {"ending", "m4a"}, {"bitrate", 128}}},
        CarryCase{"AacLacks224",
                  "224 kbps",
                  "AAC audio, M4A file",
                  "Use format default",
                  {{"format", "aac"}, {"ending", "m4a"}}},
        CarryCase{"OpusStopsAt256", "320 kbps", "Opus", "Use format default", {{"format", "opus"}}},
        CarryCase{"OpusOffers96", "96 kbps", "Opus", "96 kbps", {{"format", "opus"}, {"bitrate", 96}}}),
    [](const auto& info) { return std::string(info.param.description); });

TEST_F(OutputDialogTest, ReopeningShowsTheSavedFormatAndRate) {
    OutputDialog aac(nullptr, json{{"format", "aac"}, {"ending", "mp4"}, {"bitrate", 96}}, prompts);
    EXPECT_EQ(aac.format_choice->GetStringSelection(), "AAC audio, MP4 file");
    EXPECT_EQ(aac.bitrate_choice->GetStringSelection(), "96 kbps");
    EXPECT_EQ(aac.spec(), (json{{"format", "aac"}, {"ending", "mp4"}, {"bitrate", 96}}));

    OutputDialog mp3(nullptr, json{{"format", "mp3"}, {"bitrate", 192}}, prompts);
    EXPECT_EQ(mp3.format_choice->GetStringSelection(), "MP3");
    EXPECT_EQ(mp3.bitrate_choice->GetStringSelection(), "192 kbps");

    // A rate the format does not offer, and a request no entry matches.
    OutputDialog odd_rate(nullptr, json{{"format", "opus"}, {"bitrate", 320}}, prompts);
    EXPECT_EQ(odd_rate.bitrate_choice->GetStringSelection(), "Use format default");
    // No entry stands for "ogg", so the first one is selected and spec() then reports the preset's
    // outputs, not the request the dialog was opened with.
    OutputDialog unknown(nullptr, json{{"format", "ogg"}}, prompts);
    EXPECT_EQ(unknown.format_choice->GetSelection(), 0);
    EXPECT_EQ(unknown.spec(), std::nullopt);
}

// Status messages name a format as the dialog shows it, not by its code.
TEST(OutputFormatLabel, NamesTheFormatAsTheChoiceShowsIt) {
    // The label ignores the bitrate. A format code without an entry, such as "alac", is returned
    // as it is, while a format that is not a string, or no spec at all, gives an empty label.
    const struct {
        OutputSpec spec;
        const char* label;
    } cases[] = {
        {nlohmann::json{{"format", "aac"}, {"ending", "m4a"}, {"bitrate", 128}}, "AAC audio, M4A file"},
        {nlohmann::json{{"format", "mp3"}}, "MP3"},
        {nlohmann::json{{"format", "wav-24bit"}}, "WAV, 24-bit"},
        {nlohmann::json{{"format", "alac"}}, "alac"},
        {nlohmann::json{{"format", 5}}, ""},
        {std::nullopt, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(output_format_label(c.spec), c.label) << (c.spec ? c.spec->dump() : "none");
}

TEST_F(OutputDialogTest, BitrateHelpNamesTheCurrentFormat) {
    // Opens on FLAC so that "MP3" in the help can only come from the later choice, not from the
    // request the dialog started with.
    OutputDialog dialog(nullptr, json{{"format", "flac"}}, prompts);
    choose(dialog.format_choice, "MP3");
    choose(dialog.bitrate_choice, "192 kbps");
    const std::string help = context_description(dialog.bitrate_choice);
    EXPECT_NE(help.find("Current output format: MP3."), std::string::npos) << help;
    EXPECT_NE(help.find("192 kbps"), std::string::npos) << help;
    EXPECT_EQ(context_description(dialog.details), RATE_DETAILS);
}

}  // namespace
}  // namespace tarnwick
