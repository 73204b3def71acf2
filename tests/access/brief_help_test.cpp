// Brief help forms (heard on every focus change) and the window-free parts of
// the context help.
#include "access/brief_help.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "access/button_context_help.h"
#include "access/context_help_text.h"
#include "access/help_tables.h"
#include "access/help_topics.h"

namespace tarnwick {
namespace {

// Shared limit for every brief form, whether it is cut from the full help or authored by hand.
constexpr int MAX_BRIEF_WORDS = 15;

// Counts runs of characters between white space, so "Control+Comma" and "44.1" are one word each,
// and an empty text gives 0.
int word_count(const std::string& text) {
    std::istringstream words(text);
    std::string word;
    int count = 0;
    while (words >> word) ++count;
    return count;
}

struct Entry {
    std::string name;
    std::string full;
};

// Every help text a named control can carry, by the name it is filed under.
std::vector<Entry> every_help_entry() {
    std::vector<Entry> entries;
    for (const auto& [name, text] : CONTROL_HELP) entries.push_back({name, text});
    for (const auto& [name, text] : BUTTON_HELP) entries.push_back({name, text});
    // A topic contributes only its what text; its other parts are not checked here.
    for (const auto& [name, topic] : TOPICS) entries.push_back({name, topic.what});
    // These two texts come from a lookup, not a table. The result is dereferenced unchecked, so
    // both names must keep their help.
    entries.push_back({"Refresh batch presets", *main_window_button_help("Refresh batch presets")});
    entries.push_back({"Batch preset actions", *main_window_button_help("Batch preset actions")});
    return entries;
}

TEST(BriefHelp, EveryHelpEntryHasAShortBriefFormEndingWithAFullStop) {
    for (const Entry& entry : every_help_entry()) {
        const std::string brief = brief_help(entry.name, entry.full);
        SCOPED_TRACE(entry.name + ": " + brief);
        // Stops the test on an empty brief, because back() below needs at least one character.
        ASSERT_FALSE(brief.empty());
        EXPECT_LE(word_count(brief), MAX_BRIEF_WORDS);
        EXPECT_EQ(brief.back(), '.');
        // Sizes are bytes. An authored form longer than the help it shortens fails here.
        EXPECT_LE(brief.size(), entry.full.size());
        EXPECT_EQ(brief.find('\n'), std::string::npos);
    }
}

TEST(BriefHelp, WithoutAnAuthoredFormTheBriefIsTheHelpsOwnFirstSentence) {
    for (const Entry& entry : every_help_entry()) {
        // Authored forms may use their own wording, so only briefs cut from the full text are
        // searched for in it.
        if (brief_help_for(entry.name)) continue;
        const std::string brief = brief_help(entry.name, entry.full);
        SCOPED_TRACE(entry.name);
        const auto at = entry.full.find(brief);
        // Must stop here when nothing is found: the position is used as a length in substr below.
        ASSERT_NE(at, std::string::npos);
        // Only a heading paragraph may come before it.
        EXPECT_TRUE(at == 0 || entry.full.substr(0, at).find(":\n\n") != std::string::npos);
    }
}

TEST(BriefHelp, AuthoredFormsAreFiledUnderNamesThatControlsCarry) {
    std::set<std::string> known = {"Select a preset"};  // the preset selector's help is built on request
    for (const Entry& entry : every_help_entry()) known.insert(entry.name);
    for (const auto& [name, brief] : BRIEF_HELP) {
        SCOPED_TRACE(name);
        // Catches a brief left behind under an old name after its control was renamed.
        EXPECT_TRUE(known.count(name));
        EXPECT_LE(word_count(brief), MAX_BRIEF_WORDS);
        EXPECT_EQ(brief.back(), '.');
    }
    // With no full help to fall back on, the authored form must still be returned.
    EXPECT_EQ(brief_help("Select a preset", ""), *brief_help_for("Select a preset"));
}

TEST(BriefHelp, FirstSentence) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // The cases fix where a sentence ends: at a full stop or question mark followed by a space, a
    // line break or the end. The point in "44.1" has a digit after it and does not count. A
    // heading paragraph ending in a colon is skipped, leading spaces are dropped, and text without
    // an end mark comes back whole.
    const Case cases[] = {
        {"Opens the folder. Control+Comma changes it.", "Opens the folder."},
        {"What this does:\n\nOpens the choices. OK keeps them.", "Opens the choices."},
        {"  Plays 44.1 kHz samples. Stop ends it.", "Plays 44.1 kHz samples."},
        {"Is it loaded? Refresh presets if not.", "Is it loaded?"},
        {"Uses Alt+B.\n\nSecond paragraph.", "Uses Alt+B."},
        {"No full stop at all", "No full stop at all"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(first_sentence(c.text), c.expected) << c.text;
}

TEST(ContextHelpText, NameHelpAndClosingInstructionSeparatedByBlankLines) {
    EXPECT_EQ(context_help_text("Production title", "A name.\n\nSecond paragraph. \n\n"),
              "Production title\n\nA name.\n\nSecond paragraph.\n\nPress Escape to close this window.");
    // Empty help keeps both of its separators, which leaves four line breaks in a row.
    EXPECT_EQ(context_help_text("focused control", ""),
              "focused control\n\n\n\nPress Escape to close this window.");
}

TEST(ContextHelpText, ShippedFilesComeFromTheSourceTreeOnlyForABuildTreeExecutable) {
    const std::filesystem::path source_root = std::filesystem::path(TARNWICK_TESTS_DIR).parent_path();
    // Both sides are made canonical so that links and dots in the configured paths do not matter;
    // the weak form also accepts folders that do not exist.
    EXPECT_EQ(std::filesystem::weakly_canonical(shipped_data_folder(TARNWICK_BINARY_DIR)),
              std::filesystem::weakly_canonical(source_root));
    EXPECT_EQ(std::filesystem::weakly_canonical(
                  shipped_data_folder(std::filesystem::path(TARNWICK_BINARY_DIR) / "tests" / "access")),
              std::filesystem::weakly_canonical(source_root));
    // Outside the build tree the executable's own folder is returned unchanged.
    EXPECT_EQ(shipped_data_folder("/opt/tarnwick"), "/opt/tarnwick");
    // A sibling whose name merely starts with the build folder's name is not inside it.
    const std::string sibling = std::string(TARNWICK_BINARY_DIR) + "-copy";
    EXPECT_EQ(shipped_data_folder(sibling), sibling);
}

}  // namespace
}  // namespace tarnwick
