/*
 * Drives a real main window through its session, notebook and status area, then reads back labels,
 * names, focus and status text. The fixture builds a fresh frame for each test inside a temporary
 * home. Focus changes arrive through the event loop, so events are pumped before the focus is
 * read. The folder tests steer an external opener through environment variables, and the History
 * tests count the calls of a loader they supply.
 */
#include "app/main_frame.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>

#include <fstream>
#include <string>

#include "sections/history_page.h"
#include "sections/status_area.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// Converts to UTF-8 so that comparisons work on std::string and a failure prints readable text.
std::string text(const wxString& value) {
    return value.utf8_string();
}

// Each test gets a private home, so no saved key or preference leaks in.
class MainFrameTest : public ::testing::Test {
protected:
    // Members are built in the order of declaration and destroyed in reverse. The directory must
    // therefore stand first: the three variables below take their values from its path and are
    // gone again before it is.
    TempDir home;
    ScopedEnv home_env{"HOME", home.path().c_str()};
    ScopedEnv data_env{"XDG_DATA_HOME", (home.path() / ".local/share").c_str()};
    ScopedEnv config_env{"XDG_CONFIG_HOME", (home.path() / ".config").c_str()};
    MainFrame* frame = nullptr;

    void SetUp() override {
        // The fixture's members exist before SetUp runs, so the frame is built with the three
        // variables already pointing into the temporary home.
        frame = new MainFrame(false, std::make_unique<testing::ScriptedPrompts>());
        frame->Show();
        testing::pump_events();
    }
    void TearDown() override {
        // wxWidgets puts off deleting a top-level window until the event loop is idle, so the loop
        // has to run once more before the next test builds its frame.
        frame->Destroy();
        testing::pump_events(std::chrono::milliseconds(20));
    }
};

TEST_F(MainFrameTest, StartsWithTitleSectionsAndSharedArea) {
    EXPECT_EQ(text(frame->GetTitle()), "Tarnwick");
    EXPECT_EQ(text(frame->GetName()), "");

    // This check is fatal because the loop below asks pages 0 to 3 for their names, and a missing
    // page would give a null pointer.
    ASSERT_EQ(frame->notebook()->GetPageCount(), 4u);
    const char* captions[] = {"Singletrack", "Batch", "Multitrack", "History"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(text(frame->notebook()->GetPageText(i)), captions[i]);
        EXPECT_EQ(text(frame->notebook()->GetPage(i)->GetName()), "");
    }
    EXPECT_EQ(frame->notebook()->GetSelection(), 0);
    EXPECT_EQ(text(frame->notebook()->GetName()), "Main sections");

    // Names only the keys that work.
    EXPECT_EQ(text(frame->status_area().help_line()->GetLabel()), "F1: User Guide. Shift+F1: control help.");
    EXPECT_EQ(text(frame->status_area().help_line()->GetName()), "Help shortcuts");
    EXPECT_EQ(text(frame->status_area().status_line()->GetLabel()), "Ready.");
    EXPECT_EQ(frame->status_message(), "Ready.");

    // An empty list still holds one row, the explanatory line, so a count of 1 does not mean that
    // an output exists. The missing selection and the disabled Download button mark the
    // difference.
    ASSERT_EQ(frame->status_area().outputs_list()->GetCount(), 1u);
    EXPECT_EQ(text(frame->status_area().outputs_list()->GetString(0)),
              "No outputs loaded. Complete a production or load one from History.");
    EXPECT_EQ(frame->status_area().outputs_list()->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(text(frame->status_area().outputs_list()->GetName()), "Available outputs");

    EXPECT_FALSE(frame->status_area().download_button()->IsEnabled());
    EXPECT_TRUE(frame->status_area().open_status_button()->IsEnabled());
    EXPECT_TRUE(frame->status_area().production_report_button()->IsEnabled());
    // Visible captions carry the mnemonic of each Alt shortcut.
    EXPECT_EQ(text(frame->status_area().open_status_button()->GetLabel()), "Op&en status report");
    EXPECT_EQ(text(frame->status_area().production_report_button()->GetLabel()), "Production report (&J)");
    EXPECT_EQ(text(frame->status_area().download_button()->GetLabel()), "&Download selected output");
    EXPECT_EQ(text(frame->status_area().open_folder_button()->GetLabel()), "Open o&utputs folder");
}

TEST_F(MainFrameTest, MenusOfferEveryCommand) {
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(text(bar->GetMenuLabel(0)), "&Options");
    EXPECT_EQ(text(bar->GetMenuLabel(1)), "&Help");
    std::vector<std::string> help_items;
    for (wxMenuItem* item : bar->GetMenu(1)->GetMenuItems()) {
        // GetItemLabel keeps the mnemonic ampersand and the shortcut after the tab, so a changed
        // key fails the comparison below just as a changed caption or order does.
        help_items.push_back(text(item->GetItemLabel()));
        EXPECT_TRUE(item->IsEnabled()) << help_items.back();
    }
    EXPECT_EQ(help_items, (std::vector<std::string>{
                              "&User Guide\tF1", "&Command Centre...\tCtrl+Shift+C", "Check for up&dates...",
                              "Account &information...\tCtrl+Shift+I", "&About Tarnwick"}));
}

TEST_F(MainFrameTest, SetStatusUpdatesLineNameAndOptionallyFocus) {
    // Puts the focus elsewhere first, so that finding it on the status report button at the end
    // shows that set_status moved it.
    frame->status_area().open_folder_button()->SetFocus();
    testing::pump_events();

    frame->set_status("Presets loaded.", false, false);
    EXPECT_EQ(frame->status_message(), "Presets loaded.");
    EXPECT_EQ(text(frame->status_area().status_line()->GetLabel()), "Presets loaded.");
    EXPECT_EQ(text(frame->status_area().status_line()->GetName()), "Status summary: Presets loaded.");

    // Of the two flags only the first differs from the call above, and it is the one that sends
    // the focus to the status report button.
    frame->set_status("Something failed.", true, false);
    testing::pump_events();
    EXPECT_EQ(text(frame->status_area().status_line()->GetName()), "Status summary: Something failed.");
    EXPECT_EQ(wxWindow::FindFocus(), frame->status_area().open_status_button());
}

TEST_F(MainFrameTest, OpenOutputsFolderCreatesAndOpensIt) {
    TempDir scratch;
    const std::string log = (scratch / "opened.txt").string();
    ScopedEnv open_log("TARNWICK_TEST_OPEN_LOG", log.c_str());
    // The fake directory goes in front of the existing PATH, so its programs are found first while
    // everything else still resolves.
    const std::string path = std::string(TARNWICK_TESTS_DIR "/app/fake_bin:") + getenv("PATH");
    ScopedEnv fake_opener("PATH", path.c_str());

    // Two levels are missing here, so the handler has to create the parent as well. The space in
    // the name also shows that the path reaches the opener in one piece, since the logged line
    // must equal it.
    frame->session().output_folder = scratch / "Tarnwick Outputs" / "nested";
    frame->status_area().on_open_output_folder();

    EXPECT_TRUE(std::filesystem::is_directory(frame->session().output_folder));
    EXPECT_EQ(frame->status_message(),
              "Opened outputs folder " + frame->session().output_folder.string() + ".");
    // The opener is a program of its own and may write its log after the handler has returned, so
    // the test waits for the file before reading it.
    ASSERT_TRUE(testing::pump_events_until([&] { return std::filesystem::exists(log); }));
    std::string opened;
    std::getline(std::ifstream(log), opened);
    EXPECT_EQ(opened, frame->session().output_folder.string());
}

// xdg-open starts even on a desktop without a file manager; only its exit
// status tells whether the folder was opened.
TEST_F(MainFrameTest, OpenOutputsFolderReportsAnOpenerThatFailed) {
    TempDir scratch;
    const std::string log = (scratch / "opened.txt").string();
    ScopedEnv open_log("TARNWICK_TEST_OPEN_LOG", log.c_str());
    ScopedEnv no_opener("TARNWICK_TEST_OPEN_EXIT", "3");
    const std::string path = std::string(TARNWICK_TESTS_DIR "/app/fake_bin:") + getenv("PATH");
    ScopedEnv fake_opener("PATH", path.c_str());

    frame->session().output_folder = scratch / "outputs";
    frame->status_area().on_open_output_folder();

    // Checked without pumping events: the handler has to know the opener's outcome by the time it
    // returns.
    EXPECT_EQ(frame->status_message(),
              "Could not open the outputs folder: No program on this computer is set up to open it.");
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), frame->status_area().open_status_button());
}

TEST_F(MainFrameTest, OpenOutputsFolderReportsAFolderThatCannotBeMade) {
    TempDir scratch;
    // A regular file cannot contain a folder, so creating one beneath it fails even for a user
    // with full permissions.
    std::ofstream(scratch / "blocker") << "a file where a folder should be";
    frame->session().output_folder = scratch / "blocker" / "outputs";
    frame->status_area().on_open_output_folder();
    // With a start position of 0, rfind matches only at the beginning: it gives 0 for this prefix
    // and npos otherwise. The reason that follows is left open.
    EXPECT_EQ(frame->status_message().rfind("Could not open the outputs folder: ", 0), 0u)
        << frame->status_message();
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), frame->status_area().open_status_button());
}

TEST_F(MainFrameTest, VisitingHistoryLoadsNothingWithoutAKey) {
    int loads = 0;
    frame->history().set_loader([&] { ++loads; });
    // Auto-load is on and the page is visited, as in the next test, which leaves the unset api_key
    // as the reason for a count of 0.
    frame->history().set_auto_load(true);
    frame->notebook()->SetSelection(int(SectionKind::history));
    testing::pump_events();
    EXPECT_EQ(loads, 0);
}

TEST_F(MainFrameTest, FirstVisitToHistoryLoadsItOnceWithAKey) {
    int loads = 0;
    frame->history().set_loader([&] {
        ++loads;
        // Marks the page as loaded, which is the state in which the second visit below must not
        // call the loader again.
        frame->history().set_loaded(true);
    });
    frame->history().set_auto_load(true);
    frame->session().api_key = "key";
    frame->notebook()->SetSelection(int(SectionKind::history));
    testing::pump_events();
    // Leaving for page 0 and coming back makes a second visit; a count of 2 would mean that
    // History had loaded again.
    frame->notebook()->SetSelection(0);
    frame->notebook()->SetSelection(int(SectionKind::history));
    testing::pump_events();
    EXPECT_EQ(loads, 1);
}

}  // namespace
}  // namespace tarnwick
