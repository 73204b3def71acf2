// Brief help forms (heard on every focus change) and the window-free parts of
// the context help.
#include "help/brief_help.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "help/button_context_help.h"
#include "help/context_help_text.h"
#include "help/help_tables.h"
#include "help/help_topics.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

// Counted by `word_count`, for authored forms and derived first sentences alike.
constexpr int MAX_BRIEF_WORDS = 15;

// Words are whatever whitespace separates: "44.1 kHz" counts as two and "Alt+B." as one.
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
    // Of a topic only `what` is used, so the brief form is checked against that text alone.
    for (const auto& [name, topic] : TOPICS) entries.push_back({name, topic.what});
    // These two texts come from a lookup whose result is dereferenced unchecked, so both names
    // must stay known to it.
    entries.push_back({"Refresh batch presets", *main_window_button_help("Refresh batch presets")});
    entries.push_back({"Batch preset actions", *main_window_button_help("Batch preset actions")});
    return entries;
}

TEST(BriefHelp, EveryHelpEntryHasAShortBriefFormEndingWithAFullStop) {
    for (const Entry& entry : every_help_entry()) {
        const std::string brief = brief_help(entry.name, entry.full);
        SCOPED_TRACE(entry.name + ": " + brief);
        // Must stop the test here, since calling back() on an empty string below is undefined.
        ASSERT_FALSE(brief.empty());
        EXPECT_LE(word_count(brief), MAX_BRIEF_WORDS);
        EXPECT_EQ(brief.back(), '.');
        EXPECT_LE(brief.size(), entry.full.size());
        EXPECT_EQ(brief.find('\n'), std::string::npos);
    }
}

TEST(BriefHelp, WithoutAnAuthoredFormTheBriefIsTheHelpsOwnFirstSentence) {
    for (const Entry& entry : every_help_entry()) {
        // Authored forms need not occur in the full text, so only derived ones are compared with
        // it.
        if (brief_help_for(entry.name)) continue;
        const std::string brief = brief_help(entry.name, entry.full);
        SCOPED_TRACE(entry.name);
        // For "What this does:\n\nOpens the choices. OK keeps them." the brief is found at 17,
        // just after the heading and its blank line.
        const auto at = entry.full.find(brief);
        ASSERT_NE(at, std::string::npos);
        // Only a heading paragraph may come before it.
        EXPECT_TRUE(at == 0 || entry.full.substr(0, at).find(":\n\n") != std::string::npos);
    }
}

// Guards against an authored form that no control would look up, for instance after a control has
// been renamed.
TEST(BriefHelp, AuthoredFormsAreFiledUnderNamesThatControlsCarry) {
    std::set<std::string> known = {"Select a preset"};  // the preset selector's help is built on request
    for (const Entry& entry : every_help_entry()) known.insert(entry.name);
    for (const auto& [name, brief] : BRIEF_HELP) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(known.count(name));
        EXPECT_LE(word_count(brief), MAX_BRIEF_WORDS);
        EXPECT_EQ(brief.back(), '.');
    }
    // An authored form wins even when the full help is empty.
    EXPECT_EQ(brief_help("Select a preset", ""), *brief_help_for("Select a preset"));
}

TEST(BriefHelp, FirstSentence) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A full stop inside a number, as in 44.1, ends nothing, while a question mark does. A heading
    // paragraph and leading spaces are dropped, and text without an end mark comes back whole.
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
    // White space at the end of the help is removed before the closing instruction is added, so
    // exactly one blank line separates them.
    EXPECT_EQ(context_help_text("Production title", "A name.\n\nSecond paragraph. \n\n"),
              "Production title\n\nA name.\n\nSecond paragraph.\n\nPress Escape to close this window.");
    // Empty help still keeps the separators on both sides, which gives four line breaks in a row.
    EXPECT_EQ(context_help_text("focused control", ""),
              "focused control\n\n\n\nPress Escape to close this window.");
}

// Where F1 looks for the guide, checked against folders laid out as a build
// tree and as an installation (bin beside share/doc/tarnwick).
class UserGuideLookup : public ::testing::Test {
protected:
    void write_guide(const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "<!DOCTYPE html>\n";
    }

    testing::TempDir temp;
    // These members are initialised in the order declared, each from the ones above, so `temp`
    // must stay first. They only name paths; the tests create the files.
    const std::filesystem::path bin = temp / "prefix" / "bin";
    const std::filesystem::path beside = bin / "UserGuide.html";
    const std::filesystem::path installed = temp / "prefix" / "share" / "doc" / "tarnwick" / "UserGuide.html";
};

TEST_F(UserGuideLookup, BesideTheExecutableComesFirstThenTheInstalledDocumentation) {
    const std::vector<std::filesystem::path> locations = user_guide_locations(bin);
    // Guards the two indexed reads below. Further locations may follow, as long as they meet the
    // conditions in the loop.
    ASSERT_GE(locations.size(), 2u);
    EXPECT_EQ(locations[0], beside);
    EXPECT_EQ(locations[1], installed);
    for (std::size_t i = 0; i < locations.size(); ++i) {
        EXPECT_EQ(locations[i].filename(), "UserGuide.html");
        EXPECT_TRUE(locations[i].is_absolute()) << locations[i];
        for (std::size_t j = i + 1; j < locations.size(); ++j) EXPECT_NE(locations[i], locations[j]);
    }
}

TEST_F(UserGuideLookup, FindsTheFirstGuideThatExists) {
    struct Case {
        const char* what;
        bool beside_exists;
        bool installed_exists;
        bool beside_expected;
    };
    const Case cases[] = {
        {"only beside the executable", true, false, true},
        {"only in the installed documentation", false, true, false},
        {"in both places", true, true, true},
        {"nowhere: the missing guide is named beside the executable", false, false, true},
    };
    // `beside_expected` is also true in the last row, where neither file exists: the lookup still
    // returns a path, which can be named to the user.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the guides written for the previous row; otherwise the "nowhere" row would find
        // one.
        std::filesystem::remove_all(temp / "prefix");
        std::filesystem::create_directories(bin);
        if (c.beside_exists) write_guide(beside);
        if (c.installed_exists) write_guide(installed);
        EXPECT_EQ(find_user_guide(bin), c.beside_expected ? beside : installed);
    }
}

TEST_F(UserGuideLookup, AFolderNamedLikeTheGuideIsNotTheGuide) {
    // Creates a directory called UserGuide.html, so a lookup that only tested for existence would
    // wrongly stop at it.
    std::filesystem::create_directories(beside);
    write_guide(installed);
    EXPECT_EQ(find_user_guide(bin), installed);
}

}  // namespace
}  // namespace tarnwick
