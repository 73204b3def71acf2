// The main window's keys pressed through the X server: Control+1 to 4, every
// Alt letter on every section, F6 and Control+F6.
#include "help/keyboard_map.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

#include <map>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "sections/status_area.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using testing::ScopedEnv;
using testing::TempDir;

// Converts to UTF-8 std::string, so that names compare with the literals below and print readably
// on failure.
std::string text(const wxString& value) {
    return value.utf8_string();
}

// What each Alt letter reaches, by accessible name, on Singletrack, Batch,
// Multitrack and History; empty where the letter does nothing.
struct Expected {
    char letter;
    // Indexed by notebook page, 0 to 3, so the order of the four names must stay that of the tabs.
    std::array<const char*, 4> names;
};
// Holds one row for each of the map's letters. On page 1, for example, R must reach names[1],
// "Refresh batch presets". J, U and E name the same control on all four pages, while D changes to
// History's own button on page 3. A new or moved shortcut needs its row changed here as well as in
// the map.
const Expected EXPECTED[] = {
    {'P', {"Select a preset", "Select a preset", "Select a preset", ""}},
    {'N', {"Singletrack preset actions", "Batch preset actions", "Multitrack preset actions", ""}},
    {'K',
     {"Save current settings as singletrack preset", "", "Save current settings as multitrack preset", ""}},
    {'B',
     {"Browse for singletrack audio or video file", "Browse for batch audio or video files",
      "Browse for multitrack audio files", ""}},
    {'T', {"Production title", "", "Multitrack production title", ""}},
    {'L', {"Selected singletrack file name", "Batch files", "Tracks", "Production history"}},
    {'X', {"", "Remove selected batch files", "Remove selected tracks", "Delete selected production"}},
    {'S',
     {"Processing settings", "Batch processing settings", "Processing settings for selected tracks", ""}},
    {'M', {"", "", "Mix settings for selected tracks", ""}},
    {'F', {"Output settings", "Batch output settings", "Final mix and output settings", ""}},
    {'A', {"Audition singletrack settings", "", "Audition multitrack settings", ""}},
    {'G', {"Start singletrack production", "Start batch processing", "Start multitrack production", ""}},
    // Hidden while no batch was interrupted, so nothing answers.
    {'C', {"", "", "", ""}},
    {'R',
     {"Refresh singletrack presets", "Refresh batch presets", "Refresh multitrack presets",
      "Refresh production history"}},
    {'V', {"", "", "", "Open files for selected production"}},
    {'D',
     {"Download selected output", "Download selected output", "Download selected output",
      "Download all files for selected production"}},
    {'I', {"Programme information and artwork", "", "Programme information and artwork", ""}},
    {'Y', {"", "", "", "Load older productions"}},
    {'J', {"Production report", "Production report", "Production report", "Production report"}},
    {'U', {"Open outputs folder", "Open outputs folder", "Open outputs folder", "Open outputs folder"}},
    {'E', {"Open status report", "Open status report", "Open status report", "Open status report"}},
};

// Gives each test a shown main window with its own home folder. Tests press keys through press()
// and then look at two things: the names gathered in clicked, and the window that has the focus.
class KeyboardMapTest : public ::testing::Test {
protected:
    // Declared before the variables below because their initialisers read its path; members are
    // built in this order, and all of them before SetUp creates the window.
    TempDir home;
    ScopedEnv home_env{"HOME", home.path().c_str()};
    ScopedEnv data_env{"XDG_DATA_HOME", (home.path() / ".local/share").c_str()};
    ScopedEnv config_env{"XDG_CONFIG_HOME", (home.path() / ".config").c_str()};
    MainFrame* frame = nullptr;
    // The accessible names of the buttons pressed, in order.
    std::vector<std::string> clicked;

    void SetUp() override {
        frame = new MainFrame(false, std::make_unique<testing::ScriptedPrompts>());
        frame->Show();
        frame->Raise();
        // Recording starts before the test presses its first key, so a click that nobody expected
        // also ends up in the list.
        testing::record_button_clicks(frame, clicked);
        testing::pump_events();
    }
    void TearDown() override {
        // Destroy() on a top-level window only schedules its deletion. Handling events afterwards
        // lets that happen while the home folder and the clicked list still exist.
        frame->Destroy();
        testing::pump_events(20ms);
    }

    // Gives the control the real keyboard focus and waits for it, since the window system may
    // grant it later. A failed ASSERT leaves only this helper, and the calling test carries on.
    void focus(wxWindow* control) {
        frame->Raise();
        control->SetFocus();
        ASSERT_TRUE(testing::pump_events_until([control] { return wxWindow::FindFocus() == control; }))
            << text(control->GetName());
    }

    // Presses the key and lets the window answer it.
    static void press(int key, int modifiers = wxMOD_NONE) {
        // The simulator sends the key to whichever window has the keyboard focus, not to a chosen
        // control, so callers must set the focus first.
        wxUIActionSimulator().Char(key, modifiers);
        testing::pump_events(300ms);
    }

    // Makes the mapping testable apart from the state of the program, as disabled buttons ignore
    // their letters. Enabling does not show a hidden button, so the C row of the table stays
    // empty.
    void enable_all_buttons() {
        for (wxWindow* window : testing::all_windows(frame)) {
            if (dynamic_cast<wxButton*>(window)) window->Enable();
        }
    }

    wxWindow* focused() const { return wxWindow::FindFocus(); }
};

TEST_F(KeyboardMapTest, TheTableHasTwentyOneLettersNeitherOnorHAndMatchesTheSections) {
    ASSERT_EQ(MAIN_SHORTCUTS.size(), 21u);
    std::string letters;
    for (const MainShortcut& row : MAIN_SHORTCUTS) letters += row.letter;
    // Compares the order too, so rearranging the rows of the map fails here even when the letters
    // are the same.
    EXPECT_EQ(letters, "PNKBTLXSMFAGCRVDIYJUE");
    // Every section answers exactly the letters the table gives it.
    for (int page = 0; page < 4; ++page) {
        // The target of a letter depends on the page shown, so the page must be selected before
        // asking.
        frame->notebook()->SetSelection(std::size_t(page));
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            // Checks both directions: a letter the map lists must have a target, and any other
            // letter from A to Z must have none.
            EXPECT_EQ(frame->main_shortcut_target(letter) != nullptr, main_shortcut_applies(letter, page))
                << "page " << page << ", Alt+" << letter;
            if (!main_shortcut_applies(letter, page)) {
                // Asks the section directly as well, because a letter known only to the section
                // would not show up in the check above.
                EXPECT_EQ(frame->section(SectionKind(page)).shortcut_target(letter), nullptr)
                    << "a section answers a letter the map does not know: page " << page << ", " << letter;
            }
        }
    }
}

TEST_F(KeyboardMapTest, EveryAltLetterReachesItsTargetOnEverySection) {
    enable_all_buttons();
    for (int page = 0; page < 4; ++page) {
        // '1' + page gives the keys 1 to 4 for pages 0 to 3.
        press('1' + page, wxMOD_CONTROL);
        ASSERT_EQ(frame->notebook()->GetSelection(), page);
        for (const Expected& row : EXPECTED) {
            const std::string expected = row.names[std::size_t(page)];
            SCOPED_TRACE(std::string("page ") + std::to_string(page) + ", Alt+" + row.letter);
            // Every letter starts from the tabs. Focus still on the notebook afterwards therefore
            // means that the key moved nothing.
            focus(frame->notebook());
            clicked.clear();
            press(row.letter, wxMOD_ALT);
            if (expected.empty()) {
                // The message is evaluated only on failure, when the list has an entry, so front()
                // is valid there.
                EXPECT_TRUE(clicked.empty()) << clicked.front();
                EXPECT_EQ(focused(), frame->notebook());
                continue;
            }
            // A letter either presses a button or moves the focus, and the table does not say
            // which. G on page 0 should record "Start singletrack production" as a click; P should
            // leave the list empty and put the focus on "Select a preset".
            if (!clicked.empty()) {
                EXPECT_EQ(clicked, std::vector<std::string>{expected});
                EXPECT_EQ(focused(), frame->notebook()) << "a pressed button does not take the focus";
            } else {
                ASSERT_NE(focused(), nullptr);
                EXPECT_EQ(text(focused()->GetName()), expected);
                // A button that merely gets the focus counts as a failure, since its letter should
                // have pressed it.
                EXPECT_EQ(dynamic_cast<wxButton*>(focused()), nullptr);
            }
        }
    }
}

TEST_F(KeyboardMapTest, ControlNumberSelectsTheSectionAndLeavesTheFocusOnTheTabs) {
    // Starts outside the notebook, so that finding the focus on the tabs proves the key moved it.
    focus(frame->status_area().open_folder_button());
    // No page follows itself in this order, so from the second press on, each key has to change
    // the section to pass.
    for (int page : {2, 0, 3, 1}) {
        press('1' + page, wxMOD_CONTROL);
        EXPECT_EQ(frame->notebook()->GetSelection(), page);
        EXPECT_EQ(focused(), frame->notebook());
    }
}

TEST_F(KeyboardMapTest, DisabledTargetsAndLettersWithoutATargetDoNothing) {
    // At start nothing can be downloaded, and older productions are unknown.
    ASSERT_FALSE(frame->status_area().download_button()->IsEnabled());
    press('1', wxMOD_CONTROL);
    press('D', wxMOD_ALT);
    EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(focused(), frame->notebook());
    EXPECT_EQ(frame->status_message(), "Ready.");

    press('4', wxMOD_CONTROL);
    wxWindow* load_older = frame->main_shortcut_target('Y');
    ASSERT_NE(load_older, nullptr);
    // Disabled by hand, so the check does not depend on what the section does with the button when
    // it is shown.
    load_older->Disable();
    press('Y', wxMOD_ALT);
    EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(focused(), frame->notebook());

    // In History Alt+D is History's own download, never the shared one.
    frame->main_shortcut_target('D')->Enable();
    // With both download buttons enabled, a key sent to the wrong one would show its name in
    // clicked instead of passing unnoticed.
    frame->status_area().download_button()->Enable();
    press('D', wxMOD_ALT);
    EXPECT_EQ(clicked, std::vector<std::string>{"Download all files for selected production"});

    // A letter no section uses is swallowed; O and H stay with the menus.
    clicked.clear();
    press('2', wxMOD_CONTROL);
    // T and V have targets on other sections but none on Batch, so neither may fall through to a
    // section that is not shown.
    press('T', wxMOD_ALT);
    press('V', wxMOD_ALT);
    EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(focused(), frame->notebook());
}

TEST_F(KeyboardMapTest, AltLettersDoNothingWhileAModalDialogIsOpen) {
    wxDialog dialog(frame, wxID_ANY, "Blocking");
    // The dialog owns the button. Its wxID_CANCEL identifier is what lets Escape end the dialog
    // with that result.
    new wxButton(&dialog, wxID_CANCEL, "Close");
    int result = testing::run_modal(dialog, [&] {
        // E and U apply on every section, so only the open dialog can be the reason that nothing
        // happens.
        wxUIActionSimulator().Char('E', wxMOD_ALT);
        wxUIActionSimulator().Char('U', wxMOD_ALT);
        // Nor through the map itself, as the Command Centre would.
        frame->run_page_command('E', 0);
        // Sent last, because it closes the dialog and the earlier keys have to arrive while it is
        // still open.
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    // Gives a key or command that was merely postponed until the dialog closed the chance to show
    // itself in clicked.
    testing::pump_events();
    EXPECT_TRUE(clicked.empty()) << clicked.front();
}

TEST_F(KeyboardMapTest, F6AndControlF6GoToTheOutputsAndBackToTheSameControl) {
    press('3', wxMOD_CONTROL);
    // Kept as a pointer, because the way back must end on this very control and not just on the
    // same section.
    wxWindow* title = frame->main_shortcut_target('T');
    focus(title);
    press(WXK_F6);
    EXPECT_EQ(focused(), frame->status_area().outputs_list());
    press(WXK_F6, wxMOD_CONTROL);
    EXPECT_EQ(focused(), title);

    // The user shows another section (with the mouse, say) and moves on in
    // the shared area: Control+F6 brings the stored section back first.
    press(WXK_F6);
    frame->notebook()->SetSelection(1);
    testing::pump_events();
    // Focus moving within the shared area must not replace the stored title field.
    focus(frame->status_area().open_status_button());
    press(WXK_F6, wxMOD_CONTROL);
    EXPECT_EQ(frame->notebook()->GetSelection(), 2);
    EXPECT_EQ(focused(), title);

    // Inside the sections Control+F6 is spent and moves nothing; Shift+F6
    // is not the keyboard map's.
    press(WXK_F6, wxMOD_CONTROL);
    EXPECT_EQ(focused(), title);
    press(WXK_F6, wxMOD_SHIFT);
    EXPECT_EQ(focused(), title);

    // F6 from a button of the shared area.
    focus(frame->status_area().open_folder_button());
    // F6 goes to the outputs list even when the focus is already in the shared area.
    press(WXK_F6);
    EXPECT_EQ(focused(), frame->status_area().outputs_list());
}

TEST_F(KeyboardMapTest, ControlF6FallsBackToTheTabs) {
    // A stored control that has since become unavailable: the tabs instead.
    press('2', wxMOD_CONTROL);
    wxWindow* start = frame->main_shortcut_target('G');
    // The focus makes this button the stored control; it must still be enabled at this point to
    // accept it.
    focus(start);
    press(WXK_F6);
    ASSERT_EQ(focused(), frame->status_area().outputs_list());
    // Disabled only after F6 has stored it, so the way back finds a control that can no longer
    // take the focus.
    start->Disable();
    press(WXK_F6, wxMOD_CONTROL);
    // The fallback concerns only the control: the stored section, Batch, stays selected.
    EXPECT_EQ(frame->notebook()->GetSelection(), 1);
    EXPECT_EQ(focused(), frame->notebook());
}

// Does without the fixture, whose SetUp shows the window before a test can choose the first focus.
TEST(KeyboardMapFreshWindowTest, ControlF6BeforeAnySectionControlHadTheFocusGoesToTheTabs) {
    TempDir home;
    ScopedEnv home_env{"HOME", home.path().c_str()};
    ScopedEnv data_env{"XDG_DATA_HOME", (home.path() / ".local/share").c_str()};
    // Focused before it is shown, so the notebook never had the focus.
    auto* frame = new MainFrame(false, std::make_unique<testing::ScriptedPrompts>());
    frame->notebook()->SetSelection(2);
    frame->status_area().outputs_list()->SetFocus();
    frame->Show();
    frame->Raise();
    // The key goes to the focused window, so sending it before the outputs list has the focus
    // would test another path.
    ASSERT_TRUE(testing::pump_events_until(
        [&] { return wxWindow::FindFocus() == frame->status_area().outputs_list(); }));
    wxUIActionSimulator().Char(WXK_F6, wxMOD_CONTROL);
    testing::pump_events(60ms);
    EXPECT_EQ(wxWindow::FindFocus(), frame->notebook());
    // With nothing stored, the section on show stays as it was.
    EXPECT_EQ(frame->notebook()->GetSelection(), 2);
    frame->Destroy();
    // Lets the scheduled deletion run before the temporary home folder goes out of scope.
    testing::pump_events(20ms);
}

}  // namespace
}  // namespace tarnwick
