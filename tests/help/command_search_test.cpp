/*
 * Checks how a query finds commands: text is folded into plain words, the query's words are
 * matched against each command's name, shortcut, category and extra words, and the outcome is put
 * into one sentence. The search tests share one list of commands, and the results keep that list's
 * order. Adding, moving or rewording an entry there can therefore change the expectations of
 * several tests at once.
 */
#include "help/command_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick {
namespace {

TEST(SearchText, FoldsCaseSpellsControlAsCtrlAndKeepsOnlyWords) {
    struct Case {
        const char* value;
        const char* expected;
    };
    // For "Control+1" the plus sign becomes a space and the whole word "control" becomes "ctrl",
    // which gives "ctrl 1", the same text a user gets by typing it that way. The underscore counts
    // as part of a word, so "snake_case" is not split.
    const Case cases[] = {
        {"Alt+B", "alt b"},
        {"Control+1", "ctrl 1"},
        {"ctrl 1", "ctrl 1"},
        {"CONTROL+Shift+C", "ctrl shift c"},
        // Only the whole word: other words that begin with it stay.
        {"Controller controls", "controller controls"},
        {"Shift+F1; Control+F1", "shift f1 ctrl f1"},
        {"  Go to   Batch!  ", "go to batch"},
        {"snake_case stays", "snake_case stays"},
#ifndef _WIN32
        // Full folding, not only lower case; Windows offers only lower case.
        {"Straße", "strasse"},
#endif
        {"ÉTÉ", "été"},
        {"", ""},
        {"+;,", ""},
        // Broken UTF-8 separates words rather than failing.
        {"alt\xff"
         "b",
         "alt b"},
    };
    // The input is added to the failure message because all rows run in one test and a mismatch
    // does not stop the loop.
    for (const Case& c : cases) EXPECT_EQ(search_text(c.value), c.expected) << c.value;
}

TEST(CommandLabel, ShowsShortcutCategoryAndAvailability) {
    Command browse{"Browse for batch audio or video files", "Alt+B", "Batch"};
    EXPECT_EQ(browse.label(), "Browse for batch audio or video files; Alt+B; Batch");
    // An empty shortcut is spelled out, so the category stays in third place.
    Command none{"Something", "", "General"};
    EXPECT_EQ(none.label(), "Something; No shortcut; General");
    Command download{"Download selected output", "Alt+D", "Singletrack"};
    // A command starts out enabled, which is why the two labels above have no fourth part.
    download.enabled = false;
    EXPECT_EQ(download.label(), "Download selected output; Alt+D; Singletrack; currently unavailable");
}

class MatchingCommands : public ::testing::Test {
protected:
    // The optional sixth value holds extra search words: "options" finds Preferences although its
    // name, shortcut and category lack that word.
    std::vector<Command> commands{
        {"Browse for batch audio or video files", "Alt+B", "Batch"},
        {"Remove selected batch files", "Alt+X", "Batch"},
        {"Delete selected production", "Alt+X", "History"},
        {"Select a preset", "Alt+P", "Singletrack"},
        {"Audition singletrack settings", "Alt+A", "Singletrack"},
        {"Go to Singletrack", "Control+1", "Navigation"},
        {"Go to Batch", "Control+2", "Navigation"},
        {"Preferences", "Control+Comma", "General", {}, true, "options api key folder"},
        {"About Tarnwick", "Alt+H, then A", "Help", {}, true, "version build"},
        {"Available outputs", "F6", "Navigation"},
    };

    std::vector<std::string> names(const std::string& query) const {
        std::vector<std::string> found;
        for (const Command* command : matching_commands(commands, query)) found.push_back(command->name);
        return found;
    }
};

TEST_F(MatchingCommands, AnEmptyQueryListsEverythingInOrder) {
    EXPECT_EQ(names("").size(), commands.size());
    // A plus sign between spaces folds to no words at all, so it must act like an empty query and
    // not like one that matches nothing.
    EXPECT_EQ(names(" + ").size(), commands.size());
    EXPECT_EQ(names("").front(), "Browse for batch audio or video files");
}

TEST_F(MatchingCommands, AShortcutQueryMatchesSingleLettersAsWholeWords) {
    EXPECT_EQ(names("Alt+B"), (std::vector<std::string>{"Browse for batch audio or video files"}));
    // "Alt" in the query makes the single "a" match only as a whole word. "Select a preset" has
    // that word in its name and "alt" in its shortcut, and "About Tarnwick" has it in "then A".
    // "Remove selected batch files" has Alt+X but no separate "a", so it stays out.
    EXPECT_EQ(names("alt a"), (std::vector<std::string>{"Select a preset", "Audition singletrack settings",
                                                        "About Tarnwick"}));
    EXPECT_EQ(names("control+1"), (std::vector<std::string>{"Go to Singletrack"}));
    EXPECT_EQ(names("CTRL 1"), (std::vector<std::string>{"Go to Singletrack"}));
    // The shortcut spells the key as "Comma" because a comma sign would be lost in folding.
    EXPECT_EQ(names("ctrl comma"), (std::vector<std::string>{"Preferences"}));
}

TEST_F(MatchingCommands, OtherWordsMatchAnywhereAndAllMustBeFound) {
    // Without alt, ctrl or shift a single letter may be inside any word.
    EXPECT_EQ(names("b"), (std::vector<std::string>{"Browse for batch audio or video files",
                                                    "Remove selected batch files", "Go to Batch",
                                                    "About Tarnwick", "Available outputs"}));
    EXPECT_EQ(names("batch"), (std::vector<std::string>{"Browse for batch audio or video files",
                                                        "Remove selected batch files", "Go to Batch"}));
    // "sel" is found inside "selected" and "Select", but only one of those entries also has
    // "batch".
    EXPECT_EQ(names("sel batch"), (std::vector<std::string>{"Remove selected batch files"}));
    EXPECT_EQ(names("OPTIONS"), (std::vector<std::string>{"Preferences"}));
    // The words may come from different parts of a command, here the category and the shortcut.
    EXPECT_EQ(names("navigation f6"), (std::vector<std::string>{"Available outputs"}));
    EXPECT_TRUE(names("batch history").empty());
    EXPECT_TRUE(names("zebra").empty());
}

TEST_F(MatchingCommands, DeleteAlsoFindsRemove) {
    // The removal comes first because of its place in the list, not because it is the better
    // match. The link runs one way, as the next check shows.
    EXPECT_EQ(names("delete"),
              (std::vector<std::string>{"Remove selected batch files", "Delete selected production"}));
    EXPECT_EQ(names("remove"), (std::vector<std::string>{"Remove selected batch files"}));
}

TEST(MatchesSummary, SaysTheCountAndTheSelectedMatchWithItsShortcut) {
    const Command batch("Go to Batch", "Control+2", "Navigation");
    const Command guide("Open guide", "", "Help");
    // The last argument chooses between "First" and "Selected" as the lead-in.
    EXPECT_EQ(matches_summary(11, &batch, true), "11 matching commands. First: Go to Batch; Control+2.");
    EXPECT_EQ(matches_summary(1, &batch, true), "1 matching command. First: Go to Batch; Control+2.");
    EXPECT_EQ(matches_summary(3, &guide, false), "3 matching commands. Selected: Open guide; No shortcut.");
    // With no matches there is no command to name, so the pointer is null and the sentence gives
    // advice instead.
    EXPECT_EQ(matches_summary(0, nullptr, false), "No matching commands. Change or clear the search.");
}

}  // namespace
}  // namespace tarnwick
