// The help keys pressed as a keyboard user presses them: Shift+F1 and
// Control+F1 open the help window for the focused control and give the control
// back as it was; Alt+F1 passes; F1 opens the User Guide or says why not.
#include "ui/context_help.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/main_frame.h"
#include "help/context_help_text.h"
#include "help/help_tables.h"
#include "help/help_topics.h"
#include "platform/accessible_annotation.h"
#include "settings/data_test_support.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"
#include "ui/naming.h"

namespace tarnwick {
namespace {

using std::chrono::milliseconds;

std::string text(const wxString& value) {
    return value.utf8_string();
}

std::string atk_name(wxWindow* control) {
    // A missing widget or a null ATK name becomes an empty string, so a test fails on the
    // comparison instead of building a string from a null pointer.
    auto* widget = static_cast<GtkWidget*>(platform::accessible_handle(control));
    const char* name = widget != nullptr ? atk_object_get_name(gtk_widget_get_accessible(widget)) : nullptr;
    return name ? name : "";
}

// A help window that is shown, preferring the one whose text has the focus.
ContextHelpDialog* shown_help_window() {
    ContextHelpDialog* shown = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<ContextHelpDialog*>(window);
        // A closed dialog can stay in wxTopLevelWindows until its deferred deletion runs, so
        // hidden and dying windows must not count as open.
        if (dialog == nullptr || !dialog->IsShown() || dialog->IsBeingDeleted()) continue;
        if (wxWindow::FindFocus() == dialog->text_field()) return dialog;
        // Without a focused text field the last match in the list is returned, and nullptr when
        // there is none.
        shown = dialog;
    }
    return shown;
}

// What the help window showed, read from inside its modal loop.
struct Seen {
    // Stays false, with the strings empty, when the watcher never met a help window with its text
    // focused.
    bool shown = false;
    std::string title;
    std::string body;
    std::string text_name;
    std::string close_name;
    bool text_focused = false;
    bool dialog_role = false;
};

// Waits, from inside the help window's modal loop, until the window shows with
// its text focused; reads it, lets `inside` act, then presses Escape.
class HelpWindowWatcher : public wxTimer {
public:
    // The timer ticks every 30 ms from construction on. Create the watcher before pressing the
    // key: the help window's modal loop holds up the code that pumps events, so only a timer can
    // act while the window is open.
    explicit HelpWindowWatcher(std::function<void(ContextHelpDialog&)> inside = {})
        : inside_(std::move(inside)) {
        Start(30);
    }
    Seen seen;

    void Notify() override {
        ContextHelpDialog* dialog = shown_help_window();
        // The window can be visible before its text has the focus. Returning here leaves the timer
        // running, so the next tick tries again.
        if (dialog == nullptr || wxWindow::FindFocus() != dialog->text_field()) return;
        // Stopped before anything else, so that a tick arriving while `inside` or the key
        // simulation handles events cannot read the window a second time.
        Stop();
        seen.shown = true;
        seen.title = text(dialog->GetTitle());
        seen.body = text(dialog->text_field()->GetValue());
        seen.text_name = atk_name(dialog->text_field());
        seen.text_focused = true;
        // The close button is found by its id, not its label. If there is none, close_name stays
        // empty and the test that compares it fails.
        if (auto* close = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CANCEL)))
            seen.close_name = atk_name(close);
        seen.dialog_role =
            atk_object_get_role(gtk_widget_get_accessible(dialog->GetHandle())) == ATK_ROLE_DIALOG;
        // Runs after the reading, so what it changes does not show in `seen`, and before Escape,
        // so the window is still open.
        if (inside_) inside_(*dialog);
        wxUIActionSimulator().Char(WXK_ESCAPE);
    }

private:
    std::function<void(ContextHelpDialog&)> inside_;
};

// Installs a real GlobalContextHelpFilter with scripted prompts and shows a small frame with a
// button and a choice. The tests press real keys through wxUIActionSimulator, so the frame must be
// raised and the control focused before each key.
class ContextHelpTest : public ::testing::Test {
protected:
    testing::TempDataLocations data;
    testing::ScriptedPrompts* prompts = nullptr;
    GlobalContextHelpFilter* filter = nullptr;
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    wxButton* button = nullptr;
    wxChoice* choice = nullptr;

    void SetUp() override {
        auto scripted = std::make_unique<testing::ScriptedPrompts>();
        // Taken before the filter receives ownership. The tests read the recorded questions
        // through this pointer, which must not be used once TearDown has deleted the filter.
        prompts = scripted.get();
        filter = new GlobalContextHelpFilter(std::move(scripted));
        // An event filter sees the events of every window in the program, which is why the
        // MainFrame a test creates is covered as well.
        wxEvtHandler::AddFilter(filter);

        frame = new wxFrame(nullptr, wxID_ANY, "Help keys");
        panel = new wxPanel(frame);
        auto* layout = new wxBoxSizer(wxVERTICAL);
        button = name(new wxButton(panel, wxID_ANY, "Open status report"), "Open status report");
        choice = new wxChoice(panel, wxID_ANY);
        for (const char* label : {"Off", "Auto frequency", "50 hertz", "60 hertz"}) choice->Append(label);
        // Index 2 is "50 hertz". The choice test expects the help for that label and this index
        // after the window has closed.
        choice->SetSelection(2);
        name(choice, "Electrical hum reduction");
        set_choice_help(choice);
        layout->Add(button);
        layout->Add(choice);
        panel->SetSizer(layout);
        frame->Show();
        frame->Raise();
        testing::pump_events();
    }

    void TearDown() override {
        // wxWidgets keeps only a pointer to the filter and does not own it. It has to be taken off
        // the list before the delete, or the next event would reach a freed object.
        wxEvtHandler::RemoveFilter(filter);
        delete filter;
        // Destroy defers the deletion of a top-level window, so events are pumped to let it finish
        // before the next test looks through the open windows.
        frame->Destroy();
        testing::pump_events(milliseconds(20));
    }

    // Gives `control` the keyboard focus as the toolkit reports it.
    static void focus(wxWindow* control) {
        wxGetTopLevelParent(control)->Raise();
        control->SetFocus();
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(testing::pump_events_until([control] { return wxWindow::FindFocus() == control; }));
        testing::pump_events();
    }

    // Presses the key and waits until no help window is left and `control`
    // has the focus again.
    static void press_and_close(int modifiers, wxWindow* control) {
        // The simulated key arrives as an ordinary input event, so nothing happens until events
        // are pumped.
        wxUIActionSimulator().Char(WXK_F1, modifiers);
        EXPECT_TRUE(testing::pump_events_until([control] {
            return shown_help_window() == nullptr && wxWindow::FindFocus() == control;
        })) << "the help window stayed open or the focus did not come back";
        testing::pump_events(milliseconds(200));
    }
};

// Checks the whole round trip in the real main window: the help text, the accessible names, and
// then the selection, caret and focus that the user had before.
TEST_F(ContextHelpTest, ShiftF1OnTheProductionTitleShowsItsHelpAndGivesTheSelectionBack) {
    struct Case {
        const char* what;
        long from;
        long to;
        long caret;
    };
    // In the title set below, 3 to 9 selects "erview", and the caret is expected at the start of
    // the selection, 3, not at 9. In the second case both ends are 5, an empty selection with only
    // a caret to restore.
    const Case cases[] = {{"part of the text selected", 3, 9, 3}, {"caret only", 5, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These prompts have no queued answers, so any question the main window asked would throw.
        auto* main = new MainFrame(false, std::make_unique<testing::ScriptedPrompts>());
        main->Show();
        auto* title = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("Production title", main));
        ASSERT_NE(title, nullptr);
        // ChangeValue sends no text event, unlike SetValue, so the window does not react as if the
        // user had typed.
        title->ChangeValue("Interview with Alex");
        focus(title);
        // Set after the focus, since a GTK entry may select all its text when it receives the
        // focus.
        title->SetSelection(c.from, c.to);

        HelpWindowWatcher watcher;
        press_and_close(wxMOD_SHIFT, title);
        const Seen& seen = watcher.seen;
        // press_and_close is also satisfied when no help window ever opened, so this flag is the
        // proof that one did.
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.title, "Help for Production title");
        EXPECT_EQ(seen.text_name, "Help for Production title");
        EXPECT_EQ(seen.close_name, "Close help");
        EXPECT_TRUE(seen.dialog_role);
        // rfind with position 0 can match only at the start, so this checks that the body begins
        // with the name, a blank line and the control's help.
        EXPECT_EQ(seen.body.rfind("Production title\n\n" + *control_help_for("Production title") + "\n\n", 0),
                  0u)
            << seen.body;
        EXPECT_NE(seen.body.find("its text is selected"), std::string::npos);
        EXPECT_NE(seen.body.find("Shortcut: Alt+T moves to this control from the main window."),
                  std::string::npos);
        EXPECT_TRUE(seen.body.ends_with("\n\nPress Escape to close this window.")) << seen.body;

        // The field has the focus before its selection is put back; a user
        // hears and works with it once the program is idle again.
        const auto selection = [title] {
            long from = -1;
            long to = -1;
            title->GetSelection(&from, &to);
            return std::make_pair(from, to);
        };
        // The result is ignored on purpose: this wait only ends early on success. The checks below
        // decide, after another 300 ms in which a late event could still change the selection.
        testing::pump_events_until([&] { return selection() == std::make_pair(c.from, c.to); });
        testing::pump_events(milliseconds(300));
        EXPECT_EQ(selection(), std::make_pair(c.from, c.to));
        EXPECT_EQ(title->GetInsertionPoint(), c.caret);
        EXPECT_EQ(wxWindow::FindFocus(), title);
        main->Destroy();
        testing::pump_events(milliseconds(20));
    }
}

TEST_F(ContextHelpTest, AChoiceGetsItsCurrentChoiceHelpAndKeepsItsIndex) {
    focus(choice);
    // Whatever the help window does to the choice, it is set back afterwards.
    HelpWindowWatcher watcher([this](ContextHelpDialog&) { choice->SetSelection(0); });
    press_and_close(wxMOD_SHIFT, choice);
    ASSERT_TRUE(watcher.seen.shown);
    EXPECT_EQ(watcher.seen.title, "Help for Electrical hum reduction");
    // The expected text comes from the program's own functions, so this checks that the entry for
    // "50 hertz" was picked, not how it is worded.
    EXPECT_EQ(watcher.seen.body, context_help_text("Electrical hum reduction",
                                                   choice_help("Electrical hum reduction", "50 hertz")));
    // The watcher moved the index from 2 to 0 while the window was open, so 2 here means it was
    // really put back.
    EXPECT_EQ(choice->GetSelection(), 2);
}

TEST_F(ContextHelpTest, ControlF1AndTheAltVariantsBehaveAsShiftF1) {
    // Control+Alt+F1 is not among them: X keymaps turn it into a switch to the
    // first virtual terminal, which no program receives.
    for (int modifiers : {int(wxMOD_CONTROL), wxMOD_SHIFT | wxMOD_ALT}) {
        SCOPED_TRACE(modifiers);
        focus(button);
        // A new watcher for each key, because a watcher stops its timer after the first window it
        // reads.
        HelpWindowWatcher watcher;
        press_and_close(modifiers, button);
        EXPECT_TRUE(watcher.seen.shown);
        EXPECT_EQ(watcher.seen.title, "Help for Open status report");
        EXPECT_EQ(watcher.seen.body,
                  context_help_text("Open status report", *button_help_for("Open status report")));
    }
    // ScriptedPrompts records dialogs shown through show_modal too, so an empty list also means
    // the help window did not go that way.
    EXPECT_TRUE(prompts->asked.empty());
}

TEST_F(ContextHelpTest, AltF1IsLeftToTheFocusedWindow) {
    focus(button);
    int alt_f1_seen = 0;
    // Counts the keys that get past the filter to the button. Skip lets the normal handling go on,
    // so that counting changes nothing.
    button->Bind(wxEVT_KEY_DOWN, [&alt_f1_seen](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_F1 && event.AltDown()) ++alt_f1_seen;
        event.Skip();
    });
    // Expected to find nothing. Should a help window open after all, the watcher notes it and
    // closes it, so the test fails instead of hanging in a modal loop.
    HelpWindowWatcher watcher;
    wxUIActionSimulator().Char(WXK_F1, wxMOD_ALT);
    EXPECT_TRUE(testing::pump_events_until([&alt_f1_seen] { return alt_f1_seen > 0; }));
    // Gives the 30 ms timer about ten ticks in which to catch a window that opens late.
    testing::pump_events(milliseconds(300));
    watcher.Stop();
    EXPECT_EQ(alt_f1_seen, 1);
    EXPECT_FALSE(watcher.seen.shown);
    EXPECT_TRUE(prompts->asked.empty());
}

TEST_F(ContextHelpTest, F1WithoutTheUserGuideSaysItIsMissing) {
    focus(button);
    // Queued before the key is pressed, since ScriptedPrompts throws on a question that has no
    // answer waiting.
    prompts->message_answers.push_back(Prompts::Answer::ok);
    wxUIActionSimulator().Char(WXK_F1);
    ASSERT_TRUE(testing::pump_events_until([this] { return !prompts->asked.empty(); }));
    // Must stop the test on failure, because the lines below index the first question.
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].title, "User Guide");
    EXPECT_EQ(prompts->asked[0].text,
              "Could not open the User Guide. The User Guide is missing. Restore the complete application "
              "folder and try again.");
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), button);
}

// Presses F1 with a stand-in for the desktop's opener on the path and returns
// what it was asked to open ("" when nothing was opened).
std::string press_f1_and_read_opened(testing::TempDataLocations& data) {
    const std::filesystem::path log = data.temp / "opened.log";
    const std::string path = std::string(TARNWICK_TESTS_DIR "/app/fake_bin:") + std::getenv("PATH");
    testing::ScopedEnv path_env("PATH", path.c_str());
    // Both variables are restored when the function returns, so waiting for the log happens inside
    // it, while a started program still inherits them.
    testing::ScopedEnv log_env("TARNWICK_TEST_OPEN_LOG", log.c_str());
    wxUIActionSimulator().Char(WXK_F1);
    if (!testing::pump_events_until([&log] { return std::filesystem::exists(log); })) return "";
    testing::pump_events();
    std::ifstream opened(log);
    std::string line;
    std::getline(opened, line);
    return line;
}

std::string file_text(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
    // not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(ContextHelpTest, F1OpensTheUserGuideWithTheDesktopsProgram) {
    const std::filesystem::path guide = data.locations.application_folder / "UserGuide.html";
    std::filesystem::create_directories(guide.parent_path());
    // The temporary stream closes at the end of this statement, so the guide is complete on disk
    // before F1 is pressed.
    std::ofstream(guide) << "<html><title>Tarnwick User Guide</title></html>\n";
    focus(button);
    EXPECT_EQ(press_f1_and_read_opened(data), guide.string());
    EXPECT_TRUE(prompts->asked.empty());
}

TEST_F(ContextHelpTest, F1OpensTheGuideTheBuildPlacedBesideTheProgram) {
    // The program's own folder in the build tree, as it is when run from there.
    data.locations.application_folder = TARNWICK_PROGRAM_DIR;
    set_data_locations_for_testing(data.locations);
    const std::filesystem::path guide = std::filesystem::path(TARNWICK_PROGRAM_DIR) / "UserGuide.html";
    focus(button);
    EXPECT_EQ(press_f1_and_read_opened(data), guide.string());
    EXPECT_TRUE(prompts->asked.empty());
    // The very guide of the source tree, not a stale or partial copy.
    const std::string shipped = file_text(TARNWICK_USER_GUIDE);
    // Two unreadable files would both read as empty and compare equal, so the source guide must
    // have content first.
    ASSERT_FALSE(shipped.empty());
    // Compared inside EXPECT_TRUE, so a failure prints the two paths and not both whole documents.
    EXPECT_TRUE(file_text(guide) == shipped) << guide << " differs from " << TARNWICK_USER_GUIDE;
}

TEST_F(ContextHelpTest, F1OpensTheInstalledGuideWhenNoneLiesBesideTheProgram) {
    // Imitates an installed tree: the program's folder is usr/bin, and the guide lies in
    // share/doc/tarnwick next to bin. No guide is put into bin, so only the installed one can be
    // found.
    const std::filesystem::path bin = data.temp / "usr" / "bin";
    const std::filesystem::path guide = data.temp / "usr" / "share" / "doc" / "tarnwick" / "UserGuide.html";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(guide.parent_path());
    std::ofstream(guide) << "<html><title>Tarnwick User Guide</title></html>\n";
    data.locations.application_folder = bin;
    set_data_locations_for_testing(data.locations);
    focus(button);
    // The full path is compared, which shows that the guide was reached from the program's folder
    // and not from a fixed system location.
    EXPECT_EQ(press_f1_and_read_opened(data), guide.string());
    EXPECT_TRUE(prompts->asked.empty());
}

}  // namespace
}  // namespace tarnwick
