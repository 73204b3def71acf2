/*
 * Checks the form of the help texts for controls and buttons and the ways a label leads to one of
 * them. The two kinds sit in separate tables that are searched by exact name. The main window's
 * lookup also knows shared texts for preset buttons whose label names a page, and gives no text
 * for a label it cannot place.
 */
#include "help/help_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "help/button_context_help.h"

namespace tarnwick {
namespace {

// Help is heard, not seen: whole sentences, paragraphs split by exactly one blank line.
void expect_well_formed(const std::map<std::string, std::string>& table) {
    for (const auto& [name, text] : table) {
        SCOPED_TRACE(name);
        // This must stop the helper, because back() on an empty string is undefined.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '.');
        EXPECT_EQ(text.find("\n\n\n"), std::string::npos);
        // For "A.\n\nB." this finds index 2, checks index 3 and goes on from 4, so the second
        // break of a pair is not taken for a lone one. Four breaks in a row would pass here as two
        // pairs, hence the separate search above.
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
            ASSERT_LT(at + 1, text.size());
            EXPECT_EQ(text[at + 1], '\n') << "a lone line break at " << at;
        }
    }
}

TEST(HelpTablesTest, EntriesAreWholeSentencesInParagraphs) {
    expect_well_formed(CONTROL_HELP);
    expect_well_formed(BUTTON_HELP);
}

TEST(HelpTablesTest, LookupsFindEntriesByExactName) {
    ASSERT_TRUE(control_help_for("Status summary"));
    EXPECT_EQ(*control_help_for("Status summary"), CONTROL_HELP.at("Status summary"));
    EXPECT_FALSE(control_help_for("status summary"));
    EXPECT_FALSE(control_help_for("Start singletrack production"));  // a button, filed in the other table
    ASSERT_TRUE(button_help_for("Start singletrack production"));
    EXPECT_FALSE(button_help_for("Status summary"));
    EXPECT_FALSE(button_help_for(""));
}

TEST(MainWindowButtonHelpTest, PageNamedPresetButtonsGetThePatternTexts) {
    for (const char* kind : {"singletrack", "batch", "multitrack"}) {
        EXPECT_EQ(main_window_button_help(std::string("Refresh ") + kind + " presets"),
                  std::string(REFRESH_PRESETS_HELP));
    }
    for (const char* kind : {"Singletrack", "Batch", "Multitrack"}) {
        EXPECT_EQ(main_window_button_help(std::string(kind) + " preset actions"),
                  std::string(PRESET_ACTIONS_HELP));
    }
    const std::string refresh(REFRESH_PRESETS_HELP);
    EXPECT_NE(refresh.find("No preset; use custom settings.\n\nThis needs an internet connection"),
              std::string::npos);
}

TEST(MainWindowButtonHelpTest, OtherLabelsUseTheButtonTableOrNothing) {
    // Two empty results would also be equal; the lookup test above asserts that the table holds
    // this label.
    EXPECT_EQ(main_window_button_help("Start singletrack production"),
              button_help_for("Start singletrack production"));
    // Begins like a preset refresh but is the History button, which the table holds.
    const auto history = main_window_button_help("Refresh production history");
    ASSERT_TRUE(history);
    EXPECT_EQ(*history, BUTTON_HELP.at("Refresh production history"));
    EXPECT_FALSE(main_window_button_help("Load older productions"));
    // Starting with "Refresh presets" is not enough: the pattern needs a page name in between.
    EXPECT_FALSE(main_window_button_help("Refresh presets list"));
}

}  // namespace
}  // namespace tarnwick
