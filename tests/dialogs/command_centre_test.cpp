// The Command Centre on the main window: what a search lists, and running a
// command from the keyboard.
#include "dialogs/command_centre.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using testing::ScopedEnv;
using testing::TempDir;

// Turns toolkit strings into UTF-8 standard strings, which the test macros can compare and print.
std::string text(const wxString& value) {
    return value.utf8_string();
}

// Two ways lead to the dialog here. Searches are tested on a dialog the test builds itself and
// shows without a modal loop; opening, running and cancelling go through the main window's
// shortcut, with the user's part queued beforehand in the prompts. Keystrokes are simulated and
// reach whatever has the focus, so each step first makes sure of the focus and then pumps events
// until its effect shows.
class CommandCentreTest : public ::testing::Test {
protected:
    // Declared before the environment entries, which take their paths from it. All of them are in
    // place before SetUp() builds the frame, so the frame never sees the real home folder.
    TempDir home;
    ScopedEnv home_env{"HOME", home.path().c_str()};
    ScopedEnv data_env{"XDG_DATA_HOME", (home.path() / ".local/share").c_str()};
    ScopedEnv config_env{"XDG_CONFIG_HOME", (home.path() / ".config").c_str()};
    // Borrowed: the frame is given the prompts in SetUp(), so this pointer must not be used once
    // the frame is destroyed.
    testing::ScriptedPrompts* prompts = nullptr;
    MainFrame* frame = nullptr;
    // Filled by the recorder attached in SetUp() with the labels of the buttons pressed. An empty
    // list means that no command has pressed one.
    std::vector<std::string> clicked;

    void SetUp() override {
        auto scripted = std::make_unique<testing::ScriptedPrompts>();
        // The address has to be taken before the move on the next line empties the owning pointer.
        prompts = scripted.get();
        frame = new MainFrame(false, std::move(scripted));
        frame->Show();
        frame->Raise();
        testing::record_button_clicks(frame, clicked);
        testing::pump_events();
    }
    void TearDown() override {
        // Destroy() may put off the deletion of a top-level window until events are handled, so
        // the pumping after it lets the frame go while the temporary home still exists.
        frame->Destroy();
        testing::pump_events(20ms);
    }

    // The window is raised first because a control in an inactive window may not receive the
    // focus. The change arrives through events, hence the wait; on failure the control's name is
    // printed.
    void focus(wxWindow* control) {
        wxGetTopLevelParent(control)->Raise();
        control->SetFocus();
        ASSERT_TRUE(testing::pump_events_until([control] { return wxWindow::FindFocus() == control; }))
            << text(control->GetName());
    }

    static std::vector<std::string> listed(const CommandCentreDialog& dialog) {
        std::vector<std::string> labels;
        for (const wxString& label : dialog.command_list()->GetStrings()) labels.push_back(text(label));
        return labels;
    }

    // Replaces the query by typing `query`, and lets the list follow.
    static void type_query(CommandCentreDialog& dialog, const std::string& query) {
        // Selecting everything makes the typed text replace the old query. The search field must
        // already have the focus, since the simulator types into the focused window.
        dialog.search_field()->SelectAll();
        wxUIActionSimulator().Text(query.c_str());
        ASSERT_TRUE(
            testing::pump_events_until([&] { return text(dialog.search_field()->GetValue()) == query; }));
        testing::pump_events(50ms);
    }

    // The next opening of the Command Centre: `act` plays the user's part once
    // the search field has the focus.
    void on_next_opening(std::function<void(wxDialog&)> act) {
        // The action is copied into the queue because it runs long after this function has
        // returned. Whatever it captures by reference must therefore live until the dialog has
        // closed.
        prompts->dialog_answers.push_back([act](wxDialog& dialog) {
            dialog.Hide();
            return testing::run_modal(dialog, [&] { act(dialog); });
        });
    }
};

// Fixes the number and order of the commands. A command added to the window moves the positions
// checked here and changes the total of 61, which the search test also expects.
TEST_F(CommandCentreTest, ListsEveryActionOfTheWindowInOrder) {
    const std::vector<Command> commands = frame->collect_commands();
    // Stops the test on a wrong size, since the fixed positions below would otherwise read past
    // the end.
    ASSERT_EQ(commands.size(), 61u);
    // A label is made of the name, the shortcut and the page, parted by semicolons; an unavailable
    // command gets a fourth part.
    EXPECT_EQ(commands.front().label(), "Select a preset; Alt+P; Singletrack");
    EXPECT_EQ(commands[47].label(), "Open status report; Alt+E; General");
    EXPECT_EQ(commands[48].label(), "Go to Singletrack; Control+1; Navigation");
    EXPECT_EQ(commands[52].label(), "Available outputs; F6; Navigation");
    EXPECT_EQ(commands[55].label(), "Check unfinished productions; Alt+O, then U; General");
    EXPECT_EQ(commands.back().label(), "About Tarnwick; Alt+H, then A; Help");
    // Only what can be disabled or hidden is unavailable: no outputs are
    // listed, no older productions are known and no batch was interrupted.
    std::vector<std::string> unavailable;
    for (const Command& command : commands) {
        if (!command.enabled) unavailable.push_back(command.label());
    }
    EXPECT_EQ(unavailable,
              (std::vector<std::string>{"Continue the interrupted batch; Alt+C; Batch; currently unavailable",
                                        "Download selected output; Alt+D; Singletrack; currently unavailable",
                                        "Download selected output; Alt+D; Batch; currently unavailable",
                                        "Download selected output; Alt+D; Multitrack; currently unavailable",
                                        "Load older productions; Alt+Y; History; currently unavailable"}));
}

// Types real queries and checks the number of matches, the first and last of them, the count line
// and the selection. The later steps narrow one query bit by bit until nothing is left.
TEST_F(CommandCentreTest, TypedSearchesFindByShortcutWordsAndPage) {
    CommandCentreDialog dialog(frame, frame->collect_commands());
    dialog.Show();
    focus(dialog.search_field());
    EXPECT_EQ(dialog.command_list()->GetCount(), 61u);
    EXPECT_EQ(text(dialog.count_line()->GetLabel()), "61 matching commands");

    struct Case {
        const char* typed;
        std::size_t count;
        const char* first;
        const char* last;
    };
    // The rows show how far a search reaches beyond the name. "batch" finds a preset command
    // through its page, "ctrl 1" finds Control+1, and "options" and "delete" find Preferences and
    // Remove, whose labels do not contain the typed word.
    const Case cases[] = {
        {"Alt+B", 3, "Browse for singletrack audio or video file; Alt+B; Singletrack",
         "Browse for multitrack audio files; Alt+B; Multitrack"},
        {"batch", 12, "Select a preset; Alt+P; Batch", "Go to Batch; Control+2; Navigation"},
        {"report", 2, "Production report; Alt+J; General", "Open status report; Alt+E; General"},
        {"b", 16, "Select a preset; Alt+P; Batch", "About Tarnwick; Alt+H, then A; Help"},
        {"ctrl 1", 1, "Go to Singletrack; Control+1; Navigation", "Go to Singletrack; Control+1; Navigation"},
        {"options", 1, "Preferences; Control+Comma; General", "Preferences; Control+Comma; General"},
        {"delete", 3, "Remove selected batch files; Alt+X; Batch",
         "Delete selected production; Alt+X; History"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each row overwrites the query of the row before, so the list must also grow again when
        // the new query matches more.
        dialog.search_field()->SelectAll();
        wxUIActionSimulator().Text(c.typed);
        ASSERT_TRUE(
            testing::pump_events_until([&] { return text(dialog.search_field()->GetValue()) == c.typed; }));
        testing::pump_events(50ms);
        const std::vector<std::string> labels = listed(dialog);
        ASSERT_EQ(labels.size(), c.count);
        EXPECT_EQ(labels.front(), c.first);
        EXPECT_EQ(labels.back(), c.last);
        // Covers the singular: one match reads "1 matching command", 16 read "16 matching
        // commands".
        EXPECT_EQ(text(dialog.count_line()->GetLabel()),
                  std::to_string(c.count) + (c.count == 1 ? " matching command" : " matching commands"));
        // The first match is selected without any key press, and as it is available in all these
        // rows, the run button is enabled.
        EXPECT_EQ(dialog.command_list()->GetSelection(), 0);
        EXPECT_TRUE(dialog.run_button()->IsEnabled());
    }

    // The three Browse commands, and nothing whose name merely has a b.
    type_query(dialog, "Alt+B");
    EXPECT_EQ(text(dialog.search_field()->GetValue()), "Alt+B");
    EXPECT_EQ(listed(dialog),
              (std::vector<std::string>{"Browse for singletrack audio or video file; Alt+B; Singletrack",
                                        "Browse for batch audio or video files; Alt+B; Batch",
                                        "Browse for multitrack audio files; Alt+B; Multitrack"}));

    // Typing on keeps the selected command while it still matches.
    type_query(dialog, "start");
    ASSERT_EQ(dialog.command_list()->GetCount(), 3u);
    // Chooses the second of three matches, so that a selection merely reset to the first entry
    // could be noticed.
    dialog.command_list()->SetSelection(1);
    // Nothing is selected in the field this time, so the letters are added to the query: "start"
    // becomes "start b".
    wxUIActionSimulator().Text(" b");
    testing::pump_events_until([&] { return text(dialog.search_field()->GetValue()) == "start b"; });
    testing::pump_events(50ms);
    EXPECT_EQ(text(dialog.command_list()->GetStringSelection()), "Start batch processing; Alt+G; Batch");

    // The query is now "start bzz", which matches nothing.
    wxUIActionSimulator().Text("zz");
    testing::pump_events_until([&] { return dialog.command_list()->GetCount() == 0; });
    EXPECT_EQ(text(dialog.count_line()->GetLabel()), "No matching commands. Change or clear the search.");
    EXPECT_FALSE(dialog.run_button()->IsEnabled());
    // Down Arrow with nothing to enter stays in the search.
    wxUIActionSimulator().Char(WXK_DOWN);
    testing::pump_events(60ms);
    EXPECT_EQ(wxWindow::FindFocus(), dialog.search_field());
    dialog.Hide();
}

// An unavailable command can be found and selected but not run, neither by the button nor by Enter
// on the list.
TEST_F(CommandCentreTest, UnavailableCommandsCannotBeRun) {
    CommandCentreDialog dialog(frame, frame->collect_commands());
    dialog.Show();
    focus(dialog.search_field());
    wxUIActionSimulator().Text("download selected");
    testing::pump_events_until([&] { return dialog.command_list()->GetCount() == 3; });
    // The first match is selected even though it is unavailable, so the user can read why the run
    // button is off.
    EXPECT_EQ(text(dialog.command_list()->GetStringSelection()),
              "Download selected output; Alt+D; Singletrack; currently unavailable");
    EXPECT_FALSE(dialog.run_button()->IsEnabled());
    // Enter on the list does nothing (the dialog is not modal here, so
    // ending it would fail loudly).
    wxUIActionSimulator().Char(WXK_DOWN);
    // With matches to enter, Down Arrow does move the focus to the list, unlike in the empty list
    // of the search test.
    testing::pump_events_until([&] { return wxWindow::FindFocus() == dialog.command_list(); });
    wxUIActionSimulator().Char(WXK_RETURN);
    testing::pump_events(60ms);
    // Still null, because the selection in the list is not a choice; a command is handed out once
    // it has been accepted.
    EXPECT_EQ(dialog.selected_command(), nullptr);
    EXPECT_TRUE(dialog.IsShown());
    // Control+F returns to the search with its text selected.
    wxUIActionSimulator().Char('F', wxMOD_CONTROL);
    testing::pump_events_until([&] { return wxWindow::FindFocus() == dialog.search_field(); });
    long from = 0;
    long to = 0;
    dialog.search_field()->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    // From 0 to the last position is the whole query, so the next letter typed replaces it.
    EXPECT_EQ(to, dialog.search_field()->GetLastPosition());
    dialog.Hide();
}

// Opens the Command Centre by its shortcut and runs a command with two presses of Enter. The
// command must act on the main window after the dialog has closed, and bring up the page it
// belongs to.
TEST_F(CommandCentreTest, ControlShiftCRunsTheChosenCommandAfterClosing) {
    // The shortcut is typed into the focused window, so the focus has to be in the main window
    // first.
    focus(frame->main_shortcut_target('T'));
    // The three flags are set while the dialog is open and checked after it has closed, so a wrong
    // value cannot cut the scripted key presses short.
    bool was_open = false;
    bool entered_list = false;
    bool ran_from_search = false;
    on_next_opening([&](wxDialog& dialog) {
        was_open = dialog.GetTitle() == "Tarnwick Command Centre";
        wxUIActionSimulator keys;
        keys.Text("start batch");
        // Enter in the search enters the matches; Enter there runs the command.
        auto& centre = dynamic_cast<CommandCentreDialog&>(dialog);
        keys.Char(WXK_RETURN);
        entered_list =
            testing::pump_events_until([&] { return wxWindow::FindFocus() == centre.command_list(); });
        // Read between the two presses: the first Enter may move the focus but must not choose
        // anything yet.
        ran_from_search = centre.selected_command() != nullptr;
        keys.Char(WXK_RETURN);
    });
    wxUIActionSimulator().Char('C', wxMOD_CONTROL | wxMOD_SHIFT);
    // A recorded click is the sign that the whole round is over: the dialog opened, a command was
    // chosen and its button was pressed.
    ASSERT_TRUE(testing::pump_events_until([&] { return !clicked.empty(); }));
    EXPECT_TRUE(was_open);
    EXPECT_TRUE(entered_list);
    EXPECT_FALSE(ran_from_search);
    EXPECT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(clicked, std::vector<std::string>{"Start batch processing"});
    // Page 1 is Batch. The window starts on page 0, as the Escape test shows, so running the
    // command changed the page.
    EXPECT_EQ(frame->notebook()->GetSelection(), 1);
}

// Leaving by Escape must put the main window back as it was: same field, same selected text, same
// page and no button pressed.
TEST_F(CommandCentreTest, EscapeGivesTheFocusAndTextSelectionBack) {
    // The cast is needed to set and read a text selection; the check below stops the test if the
    // shortcut leads to another kind of control.
    auto* title = dynamic_cast<wxTextCtrl*>(frame->main_shortcut_target('T'));
    ASSERT_NE(title, nullptr);
    title->ChangeValue("Morning show");
    focus(title);
    testing::pump_events();  // the selection on entering comes first
    // Selects "ning" in "Morning show", positions 3 up to but not including 7. A part of the text
    // is used because a field that selects everything on entry would give 0 and 12, which could
    // not pass for a restored selection.
    title->SetSelection(3, 7);
    on_next_opening([](wxDialog&) {
        wxUIActionSimulator keys;
        keys.Text("batch");
        keys.Char(WXK_ESCAPE);
    });
    wxUIActionSimulator().Char('C', wxMOD_CONTROL | wxMOD_SHIFT);
    // An empty queue says that the opening was taken up; the return of the focus comes later and
    // is awaited separately.
    ASSERT_TRUE(testing::pump_events_until([&] { return prompts->dialog_answers.empty(); }));
    ASSERT_TRUE(testing::pump_events_until([&] { return wxWindow::FindFocus() == title; }));
    // Lets anything that still follows the focus change happen before the selection is read.
    testing::pump_events();
    long from = 0;
    long to = 0;
    title->GetSelection(&from, &to);
    EXPECT_EQ(from, 3);
    EXPECT_EQ(to, 7);
    EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(frame->notebook()->GetSelection(), 0);
}

}  // namespace
}  // namespace tarnwick
