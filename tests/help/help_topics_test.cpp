/*
 * Checks the help for a setting and its current choice: the table of topics, the renderer that
 * lays a topic out under headings, and the function that picks a detail note from the selected
 * label. Both text functions give the same layout, so one helper cuts the "What this does:"
 * section out of either result. Most expected texts are put together from the table's own entries.
 * Rewording a topic therefore leaves those tests alone, while a change to headings, blank lines or
 * the choice of note breaks them.
 */
#include "help/help_topics.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

// Throws instead of passing on a null pointer, so a misspelled key fails the test with its name
// rather than crashing it. The reference points into the topic table itself, not to a copy.
const Topic& topic(const std::string& key) {
    const Topic* found = find_topic(key);
    if (found == nullptr) throw std::logic_error("missing topic " + key);
    return *found;
}

// The body of the "What this does:" section of a rendered text.
std::string what_section(const std::string& text) {
    // The blank line belongs to the search text, so the returned body begins with its first
    // letter.
    const std::string start = "What this does:\n\n";
    const auto begin = text.find(start);
    // A marker instead of an empty string makes a missing heading readable in the failure output.
    if (begin == std::string::npos) return "<no what section>";
    const auto body = begin + start.size();
    // A topic without a "when" text has no such heading; the body then runs to the end of the
    // text.
    const auto end = text.find("\n\nWhen to use it:", body);
    return text.substr(body, end == std::string::npos ? std::string::npos : end - body);
}

TEST(HelpTopicsTest, EveryChoiceControlOfTheSettingsDialogsHasATopic) {
    const std::vector<std::string> keys{"Denoising method",
                                        "Noise reduction amount",
                                        "Reverb reduction amount",
                                        "Breath reduction amount",
                                        "Electrical hum reduction",
                                        "Voice filtering and enhancement",
                                        "Adaptive leveler on or off",
                                        "Adaptive leveler strength",
                                        "Compression method",
                                        "Loudness normalization",
                                        "Loudness measurement",
                                        "Target loudness",
                                        "Output format",
                                        "Output bitrate",
                                        "Role in mix",
                                        "Track gain",
                                        "Compression",
                                        "Final mix loudness measurement",
                                        "Final mix target loudness"};
    // Together with the loop below this works both ways: each listed name has a topic, and the
    // table holds no topic that is not listed. A new topic must therefore be added to the list
    // too.
    EXPECT_EQ(TOPICS.size(), keys.size());
    for (const std::string& key : keys) {
        const Topic* found = find_topic(key);
        ASSERT_NE(found, nullptr) << key;
        // Compares addresses, so an equal copy of the topic would not pass.
        EXPECT_EQ(found, &TOPICS.at(key)) << "the named table and the lookup must be the same data";
        EXPECT_FALSE(found->what.empty()) << key;
        EXPECT_FALSE(found->when.empty()) << key;
    }
    // The start of an existing name, "Denoising method", must not count as a match.
    EXPECT_EQ(find_topic("Denoising"), nullptr);
}

TEST(HelpTopicsTest, TopicTextsAreCompleteSentences) {
    for (const auto& [key, entry] : TOPICS) {
        std::vector<std::string> texts{entry.what, entry.when, entry.listen};
        for (const auto& [label, note] : entry.choices) texts.push_back(note);
        for (const std::string& text : texts) {
            // An empty text means that its section is left out, which is allowed; back() below
            // also needs at least one character.
            if (text.empty()) continue;
            EXPECT_EQ(text.back(), '.') << key << ": " << text;
            // The renderer sets the blank lines between paragraphs, so a line break inside a text
            // would disturb the layout.
            EXPECT_EQ(text.find('\n'), std::string::npos) << key << ": " << text;
        }
    }
}

TEST(RenderTopicTest, ChoiceNoteFollowsWhatAndEachSectionHasItsHeading) {
    const Topic& hum = topic("Electrical hum reduction");
    // The note is dereferenced twice below, so the test has to end here if the topic has none for
    // this label.
    ASSERT_NE(hum.note_for("50 hertz"), nullptr);
    // The note stands in the same section as the "what" text, as a second paragraph without a
    // heading of its own.
    const std::string expected = "Current choice: 50 hertz.\n\nWhat this does:\n\n" + hum.what + "\n\n" +
                                 *hum.note_for("50 hertz") + "\n\nWhen to use it:\n\n" + hum.when +
                                 "\n\nWhat to listen for:\n\n" + hum.listen;
    // With nullopt no note is passed, which lets the renderer use the topic's own note for the
    // label.
    EXPECT_EQ(render_topic(hum, "50 hertz", std::nullopt), expected);
}

TEST(RenderTopicTest, TrailingFullStopsOfTheSelectionAreShownOnce) {
    // The values are what, when, listen and the choices. Only the first is filled, so the whole
    // output is short enough to compare.
    const Topic plain{"Does it.", "", "", {}};
    EXPECT_EQ(render_topic(plain, "My preset.", std::nullopt),
              "Current choice: My preset.\n\nWhat this does:\n\nDoes it.");
    // The three stops are cut and one is put back. "Current choice: Wait." has 21 characters and
    // the two line breaks make 23, so a second stop would show up within the compared part.
    EXPECT_EQ(render_topic(plain, "Wait...", std::nullopt).substr(0, 23), "Current choice: Wait.\n\n");
}

TEST(RenderTopicTest, UsePresetGetsTheInheritNoteWithContextBeforeWhat) {
    const Topic& leveler_strength = topic("Adaptive leveler strength");
    // The second context entry is empty and must not leave a blank paragraph: the expected head
    // goes straight from the saved choice to the next heading.
    const std::string text =
        render_topic(leveler_strength, "Use preset", std::nullopt, {"Saved preset choice: 70 percent.", ""});
    const std::string head =
        "Current choice: Use preset.\n\nSaved preset choice: 70 percent.\n\nWhat this does:\n\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(what_section(text), leveler_strength.what + "\n\n" + std::string(INHERIT));
    // Variants such as "Use preset role" count too.
    EXPECT_EQ(what_section(render_topic(topic("Role in mix"), "Use preset role", std::nullopt)),
              topic("Role in mix").what + "\n\n" + std::string(INHERIT));
}

TEST(RenderTopicTest, PassedNoteReplacesTheTopicsOwnAndAfterClosesTheSection) {
    const Topic& hum = topic("Electrical hum reduction");
    // The passed note takes the place of the topic's note for "50 hertz", while the last argument
    // is added after it, still before the next heading.
    EXPECT_EQ(what_section(render_topic(hum, "50 hertz", std::string("Custom."), {}, "Closing.")),
              hum.what + "\n\nCustom.\n\nClosing.");
    // An empty note counts as passed: the topic's note is not used...
    EXPECT_EQ(what_section(render_topic(hum, "50 hertz", std::string())), hum.what);
    // ...but a "Use preset" label still falls back to the inherit note.
    EXPECT_EQ(what_section(render_topic(hum, "Use preset", std::string())),
              hum.what + "\n\n" + std::string(INHERIT));
}

TEST(RenderTopicTest, EmptySectionsAreLeftOut) {
    const Topic bare{"Chooses a preset.", "Before starting.", "", {}};
    // Comparing the whole text also proves that no "What to listen for:" heading is left at the
    // end without a body.
    EXPECT_EQ(render_topic(bare, "Interview", std::nullopt),
              "Current choice: Interview.\n\nWhat this does:\n\nChooses a preset.\n\nWhen to use "
              "it:\n\nBefore starting.");
}

// One row of the table below: the topic's name, the label selected in its control, and the note
// that this label should bring up. The name must exist in the topic table, or the test ends with
// an exception.
struct ChoiceCase {
    const char* topic;
    const char* selected;
    std::string detail;  // the note expected after `what`; empty for none
};

class ChoiceHelpTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceHelpTest, PicksTheDetailNote) {
    const ChoiceCase& c = GetParam();
    const Topic& t = topic(c.topic);
    const std::string expected = c.detail.empty() ? t.what : t.what + "\n\n" + c.detail;
    // No context or closing remark is passed, so the section holds only the topic's own text and
    // the chosen note.
    EXPECT_EQ(what_section(choice_help(c.topic, c.selected)), expected);
}

// The leveler notes depend on the number in the label: 0 percent takes this one, 100 percent the
// maximum, and a value between them, such as 50, the intermediate one.
const std::string MINIMUM = "Uses the minimum leveling strength.";
const std::string MAXIMUM = "Uses the maximum leveling strength.";
const std::string INTERMEDIATE =
    "Uses an intermediate leveling strength; increasing it brings passages closer in volume.";
// The unit makes no difference: LUFS, dB RMS and preset units share this note.
const std::string TARGET = "Uses this target with the chosen loudness measurement.";
const std::string LIMIT =
    "Limits the permitted reduction to this amount. It is not a promise that every unwanted sound will "
    "become "
    "exactly this much quieter.";

// For the gain the sign decides: -6 dB is quieter, 0 dB changes nothing and 6 dB is louder. For
// the reduction amounts a number such as 12 dB gets the limit note, while Off, Auto, Full and
// Method default have notes of their own. Labels that begin with "Use preset" get the inherit
// note, also with words after it as in "Use preset gain". "Use format default" does not begin that
// way and has its own note.
INSTANTIATE_TEST_SUITE_P(
    Rules, ChoiceHelpTest,
    ::testing::Values(
        ChoiceCase{"Adaptive leveler strength", "0 percent", MINIMUM},
        ChoiceCase{"Adaptive leveler strength", "50 percent", INTERMEDIATE},
        ChoiceCase{"Adaptive leveler strength", "100 percent", MAXIMUM},
        ChoiceCase{"Adaptive leveler strength", "Use preset", std::string(INHERIT)},
        ChoiceCase{"Track gain", "-6 dB", "Makes the selected tracks quieter."},
        ChoiceCase{"Track gain", "0 dB", "Adds no fixed volume change."},
        ChoiceCase{"Track gain", "6 dB", "Makes the selected tracks louder."},
        ChoiceCase{"Track gain", "Use preset gain", std::string(INHERIT)},
        ChoiceCase{"Output bitrate", "128 kbps",
                   "Requests this amount of data per second in the selected compact audio format."},
        ChoiceCase{"Output bitrate", "Use format default",
                   "Auphonic chooses the default bitrate for your selected format. This does not change the "
                   "chosen format or create another output file."},
        ChoiceCase{"Target loudness", "-23 LUFS", TARGET},
        ChoiceCase{"Target loudness", "-16 (preset units)", TARGET},
        ChoiceCase{"Target loudness", "Use preset", std::string(INHERIT)},
        ChoiceCase{"Final mix target loudness", "-18 dB RMS", TARGET},
        ChoiceCase{"Reverb reduction amount", "12 dB", LIMIT},
        ChoiceCase{"Reverb reduction amount", "Use preset", std::string(INHERIT)},
        ChoiceCase{"Reverb reduction amount", "Off",
                   "Switches off this reduction while leaving other treatments available."},
        ChoiceCase{"Noise reduction amount", "Auto",
                   "With Classic denoising, lets Auphonic decide how much steady noise to remove."},
        ChoiceCase{
            "Breath reduction amount", "Full",
            "Requests full reduction of the unwanted sound. Try a numbered amount if you want a gentler "
            "result."},
        ChoiceCase{"Breath reduction amount", "Method default",
                   "Uses the default amount for whichever denoising method is active."},
        ChoiceCase{"Compression method", "Use preset compression method", std::string(INHERIT)},
        ChoiceCase{"Compression method", "Compression off",
                   "Switches off this control of brief loud moments. The leveler can still balance longer "
                   "passages."},
        ChoiceCase{"Loudness normalization", "Enabled",
                   "Uses Loudness measurement and Target loudness to set the overall result."},
        ChoiceCase{"Final mix loudness measurement", "Program loudness",
                   "Measures the whole programme, including speech and music."}));

// A plain test that shares only its name with the parameterised class above. The rows of the table
// are registered under the prefix "Rules/", so the two do not clash.
TEST(ChoiceHelpTest, ContextAndClosingRemarkArePassedOn) {
    const std::string text =
        choice_help("Target loudness", "-23 LUFS", {"Current loudness measurement: Program loudness."},
                    "Loudness normalization is currently Disabled, so this choice will not be applied.");
    // Checks the order at the top: choice, context, then the first heading.
    EXPECT_NE(text.find("Current choice: -23 LUFS.\n\nCurrent loudness measurement: Program "
                        "loudness.\n\nWhat this does:"),
              std::string::npos);
    // The remark closes the section after the chosen note; it does not replace that note.
    EXPECT_EQ(what_section(text),
              topic("Target loudness").what + "\n\n" + TARGET +
                  "\n\nLoudness normalization is currently Disabled, so this choice will not be applied.");
}

TEST(ChoiceHelpTest, UnknownTopicIsAProgrammingError) {
    // Differs from find_topic, which answers an unknown name with a null pointer.
    EXPECT_THROW(choice_help("Volume", "Loud"), std::invalid_argument);
}

}  // namespace
}  // namespace tarnwick
