// The sections on their own: each page built against a small host of the
// test's own, without a main window, and the main window's answer to an Alt
// letter in each section.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <fstream>
#include <map>
#include <memory>

#include "app/main_frame.h"
#include "sections/batch_page.h"
#include "sections/history_page.h"
#include "sections/multitrack_page.h"
#include "sections/preset_area.h"
#include "sections/singletrack_page.h"
#include "sections/status_area.h"
#include "settings/data_test_support.h"
#include "settings/preferences.h"
#include "support/gui_test_support.h"
#include "support/recording_host.h"
#include "support/scripted_prompts.h"
#include "ui/readable_list.h"
#include "ui/session.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;

using testing::RecordingHost;

// Members are built in declaration order, so the temporary data locations exist before the host is
// made and are removed after it is gone.
class SectionTest : public ::testing::Test {
protected:
    testing::TempDataLocations data;
    RecordingHost host;
};

// A missing control gets the text "(none)", so targets and gaps can be compared as plain strings
// without a null check at each call.
std::string accessible_name(const wxWindow* control) {
    return control ? control->GetName().utf8_string() : "(none)";
}

// The accessible name of every letter's target; a letter not listed reaches nothing.
void expect_targets(const Section& page, const std::map<char, std::string>& expected) {
    // All 26 letters are tried, not just the listed ones, so a letter that gains a target without
    // being added to the map fails too.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        SCOPED_TRACE(std::string("Alt+") + letter);
        const auto wanted = expected.find(letter);
        EXPECT_EQ(accessible_name(page.shortcut_target(letter)),
                  wanted == expected.end() ? "(none)" : wanted->second);
    }
}

TEST_F(SectionTest, EachSectionAnswersItsOwnAltLettersAndLeavesTheSharedOnesToTheHost) {
    // Pages are made with new and not deleted here: the parent window owns its children, as usual
    // in wxWidgets. E, J and U appear in none of the four maps, and D only in the history one,
    // because the main window answers those letters from its status area.
    auto* singletrack = new SingletrackPage(host.frame(), host);
    expect_targets(*singletrack, {{'P', "Select a preset"},
                                  {'N', "Singletrack preset actions"},
                                  {'K', "Save current settings as singletrack preset"},
                                  {'B', "Browse for singletrack audio or video file"},
                                  {'T', "Production title"},
                                  {'L', "Selected singletrack file name"},
                                  {'S', "Processing settings"},
                                  {'F', "Output settings"},
                                  {'A', "Audition singletrack settings"},
                                  {'G', "Start singletrack production"},
                                  {'R', "Refresh singletrack presets"},
                                  {'I', "Programme information and artwork"}});
    // The preset choices of all three production pages have the same accessible name, so the name
    // alone would not prove which control this is. Comparing pointers does.
    EXPECT_EQ(singletrack->shortcut_target('P'), singletrack->preset_choice());
    // Every target is the page's own control.
    for (char letter : std::string("PNKBTLSFAGRI"))
        EXPECT_EQ(singletrack->shortcut_target(letter)->GetParent(), singletrack);

    expect_targets(*new BatchPage(host.frame(), host), {{'P', "Select a preset"},
                                                        {'N', "Batch preset actions"},
                                                        {'R', "Refresh batch presets"},
                                                        {'L', "Batch files"},
                                                        {'B', "Browse for batch audio or video files"},
                                                        {'X', "Remove selected batch files"},
                                                        {'S', "Batch processing settings"},
                                                        {'F', "Batch output settings"},
                                                        {'G', "Start batch processing"},
                                                        {'C', "Continue the interrupted batch"}});
    expect_targets(*new MultitrackPage(host.frame(), host),
                   {{'P', "Select a preset"},
                    {'N', "Multitrack preset actions"},
                    {'R', "Refresh multitrack presets"},
                    {'T', "Multitrack production title"},
                    {'L', "Tracks"},
                    {'B', "Browse for multitrack audio files"},
                    {'X', "Remove selected tracks"},
                    {'M', "Mix settings for selected tracks"},
                    {'S', "Processing settings for selected tracks"},
                    {'F', "Final mix and output settings"},
                    {'K', "Save current settings as multitrack preset"},
                    {'A', "Audition multitrack settings"},
                    {'G', "Start multitrack production"},
                    {'I', "Programme information and artwork"}});
    // History has no preset area, so P and N reach nothing here. D and Y are claimed by this page
    // alone among the four.
    expect_targets(*new HistoryPage(host.frame(), host, true),
                   {{'R', "Refresh production history"},
                    {'L', "Production history"},
                    {'V', "Open files for selected production"},
                    {'D', "Download all files for selected production"},
                    {'X', "Delete selected production"},
                    {'Y', "Load older productions"}});
    EXPECT_EQ(singletrack->kind(), SectionKind::singletrack);
}

TEST_F(SectionTest, RefreshAsksTheHostToLoadPresetsForItsOwnSection) {
    // The order of the pages matters, since the recorded loads are compared in the order of the
    // clicks.
    std::vector<Section*> pages = {new SingletrackPage(host.frame(), host), new BatchPage(host.frame(), host),
                                   new MultitrackPage(host.frame(), host)};
    for (Section* page : pages) {
        wxWindow* refresh = page->shortcut_target('R');
        // The click is handled synchronously, so the host has recorded the load before the loop
        // moves on to the next page.
        wxCommandEvent click(wxEVT_BUTTON, refresh->GetId());
        click.SetEventObject(refresh);
        refresh->ProcessWindowEvent(click);
    }
    const std::vector<std::pair<PresetTarget, bool>> expected = {{PresetSection::singletrack, false},
                                                                 {PresetSection::batch, false},
                                                                 {PresetSection::multitrack, false}};
    // The whole list is compared, so a page that asked twice, or that asked for a load while being
    // built, would fail as well.
    EXPECT_EQ(host.loads, expected);
}

TEST_F(SectionTest, SingletrackWorksThroughItsHostAlone) {
    auto* page = new SingletrackPage(host.frame(), host);
    const auto folder = data.locations.home_folder / "Recordings";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "talk.wav") << "RIFF";
    // Answers are queued before the action that asks for them, because the prompt takes its answer
    // while on_choose_single is running.
    host.prompts_.path_answers.push_back(folder / "talk.wav");

    page->on_choose_single();
    EXPECT_EQ(host.prompts_.asked.back().title, "Choose audio or video file");
    EXPECT_EQ(host.status_message(), "Selected talk.wav.");
    EXPECT_EQ(host.session().input_folder, folder);
    EXPECT_EQ(page->choices().recording, folder / "talk.wav");
    // The title is filled from the file name without its extension: talk.wav gives "talk".
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(page->shortcut_target('T'))->GetValue(), "talk");

    // Confirmed, but without a key the host's client refuses: nothing runs.
    host.prompts_.message_answers.push_back(Prompts::Answer::yes);
    page->on_start_single();
    EXPECT_EQ(host.status_message(), "Save an Auphonic API key in Options first.");
    EXPECT_TRUE(host.status_focused);
    // Both records stay empty: the refusal comes after the confirmation but before any work is
    // handed to the host.
    EXPECT_TRUE(host.short_runs.empty());
    EXPECT_TRUE(host.completed.empty());
}

// Adds a page and a recordings folder to the fixture, with helpers that go through the page's own
// handlers, so the list under test is filled the way a user fills it.
class BatchSectionTest : public SectionTest {
protected:
    // The folder is declared further down, but its initializer still runs before this body, so the
    // path is ready when the directory is created.
    BatchSectionTest() {
        page = new BatchPage(host.frame(), host);
        // The focus checks need this window to be the active one.
        host.frame()->Raise();
        std::filesystem::create_directories(folder);
    }

    std::filesystem::path recording(const std::string& name) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before its path is returned.
        std::ofstream(folder / name) << "RIFF";
        return folder / name;
    }
    void add(const std::vector<std::filesystem::path>& paths) {
        // The queued paths are used up by the very next call, so each add stands for one visit to
        // the file chooser.
        host.prompts_.paths_answers.push_back(paths);
        page->on_add_batch_files();
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> shown;
        for (unsigned row = 0; row < page->file_list()->row_count(); ++row)
            shown.push_back(page->file_list()->GetTextValue(row, 0).utf8_string());
        return shown;
    }
    wxWindow* focus() const {
        // Focus changes may need the event loop to take effect, so pending events run before the
        // focus is read.
        testing::pump_events(50ms);
        return wxWindow::FindFocus();
    }

    std::filesystem::path folder = data.locations.home_folder / "Recordings";
    BatchPage* page = nullptr;
};

TEST_F(BatchSectionTest, AddingListsEachFileOnceIgnoringCaseAndRemembersTheFolder) {
    const auto a = recording("a.wav");
    const auto b = recording("b.wav");
    // Three paths go in and two rows come out: A.WAV differs from a.wav in case alone and is
    // dropped, and the first spelling stays.
    add({a, folder / "A.WAV", b});
    EXPECT_EQ(host.prompts_.asked.back().title, "Choose files for batch processing");
    EXPECT_EQ(rows(), (std::vector<std::string>{"a.wav", "b.wav"}));
    EXPECT_EQ(host.status_message(), "2 files are ready for batch processing.");
    EXPECT_FALSE(host.status_focused);
    EXPECT_EQ(focus(), page->file_list());
    EXPECT_EQ(host.session().input_folder, folder);

    // Nothing new still reports the total; a cancelled chooser changes nothing.
    add({b});
    EXPECT_EQ(host.status_message(), "2 files are ready for batch processing.");
    // The status is reset first, so that a message written by the cancelled chooser would show up.
    host.set_status("Ready.", false, false);
    // An empty optional stands for a cancelled chooser, as opposed to a list of paths.
    host.prompts_.paths_answers.push_back(std::nullopt);
    page->on_add_batch_files();
    EXPECT_EQ(host.status_message(), "Ready.");
    EXPECT_EQ(page->choices().files, (std::vector<std::filesystem::path>{a, b}));
}

TEST_F(BatchSectionTest, RemovingNeedsASelectionAndTakesOutOnlyTheSelectedRows) {
    add({recording("a.wav"), recording("b.wav"), recording("c.wav")});
    // Adding files left the focus on the list. Moving it away makes the later check prove that the
    // refused removal brought it back.
    host.frame()->SetFocus();
    page->on_remove_batch_files();
    EXPECT_EQ(host.status_message(), "Select one or more batch files with Control+Space first.");
    EXPECT_TRUE(host.status_focused);
    EXPECT_EQ(focus(), page->file_list());
    EXPECT_EQ(rows().size(), 3u);

    // Two rows that are not next to each other: if row 0 went first, c.wav would move from index 2
    // to 1, and a removal that went on with the old index would miss it. Only b.wav may be left.
    page->file_list()->SelectRow(0);
    page->file_list()->SelectRow(2);
    page->on_remove_batch_files();
    EXPECT_EQ(host.status_message(), "Removed 2 batch files. 1 remains.");
    EXPECT_EQ(rows(), (std::vector<std::string>{"b.wav"}));
    // The selection is cleared with the removal, so a second press cannot take out a row that has
    // moved into an old position.
    EXPECT_TRUE(page->file_list()->selected_rows().empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "a.wav")) << "removing never deletes the file";
}

// Control with the Arrow keys moves without selecting; Control+Space toggles.
TEST_F(BatchSectionTest, ControlSpaceSelectsSeveralRowsFromTheKeyboard) {
    add({recording("a.wav"), recording("b.wav"), recording("c.wav")});
    ReadableList* list = page->file_list();
    // Simulated keys go to whichever window has the focus, so none are sent until the list has it.
    ASSERT_TRUE(testing::pump_events_until([&] { return wxWindow::FindFocus() == list; }));
    list->select_only(0);
    wxUIActionSimulator keys;
    // Starting on row 0, two moves bring the current row to 2 while the selection stays at 0. The
    // space then adds row 2, which gives {0, 2}.
    keys.Char(WXK_DOWN, wxMOD_CONTROL);
    keys.Char(WXK_DOWN, wxMOD_CONTROL);
    keys.Char(WXK_SPACE, wxMOD_CONTROL);
    testing::pump_events(100ms);
    EXPECT_EQ(list->selected_rows(), (std::vector<long>{0, 2}));
    // The current row is still 2, so the second toggle takes it out again and leaves {0}.
    keys.Char(WXK_SPACE, wxMOD_CONTROL);
    testing::pump_events(100ms);
    EXPECT_EQ(list->selected_rows(), (std::vector<long>{0}));
}

// The checks run in a fixed order: preset choice, at least one file, files still on disk,
// confirmation, then the API key. Each step below repairs one problem so that the next check is
// reached.
TEST_F(BatchSectionTest, StartChecksNameTheProblemAndFocusTheControlToFix) {
    auto* choice = page->preset_choice();
    // Nothing chosen in the preset list.
    choice->SetSelection(wxNOT_FOUND);
    page->on_start_batch();
    EXPECT_EQ(host.status_message(), "Choose one batch preset from the presets list.");
    EXPECT_TRUE(host.status_focused);
    EXPECT_EQ(focus(), choice);
    choice->SetSelection(0);  // "No preset; use custom settings" counts as a choice

    page->on_start_batch();
    EXPECT_EQ(host.status_message(), "Browse for at least one batch file.");
    EXPECT_EQ(focus(), page->shortcut_target('B'));

    add({recording("a.wav"), recording("gone.wav"), recording("lost.wav")});
    // The files disappear after being added, so their rows are still listed and the start itself
    // has to notice that they are gone.
    std::filesystem::remove(folder / "gone.wav");
    std::filesystem::remove(folder / "lost.wav");
    // The number of prompts so far is kept, because adding files has already asked some questions
    // of its own.
    const std::size_t asked = host.prompts_.asked.size();
    page->on_start_batch();
    EXPECT_EQ(host.status_message(), "Remove or replace missing batch files: gone.wav, lost.wav.");
    EXPECT_TRUE(host.status_focused);
    EXPECT_EQ(focus(), page->file_list());
    EXPECT_EQ(host.prompts_.asked.size(), asked) << "no confirmation before the files are there";

    // Rows follow the order of adding, so 1 and 2 are gone.wav and lost.wav. Removing them leaves
    // a.wav, hence "1 batch file" in the confirmation.
    page->file_list()->SelectRow(1);
    page->file_list()->SelectRow(2);
    page->on_remove_batch_files();
    host.prompts_.message_answers.push_back(Prompts::Answer::no);
    page->on_start_batch();
    EXPECT_THAT(host.prompts_.asked.back().text,
                ::testing::HasSubstr("upload 1 batch file, each as a separate"));
    EXPECT_EQ(host.status_message(), "Batch upload cancelled before any file was sent.");
    // Declining is the user's own choice and not an error, so unlike the failed checks it leaves
    // the focus off the status.
    EXPECT_FALSE(host.status_focused);

    // Confirmed, but without a key the host's client refuses: nothing runs.
    host.prompts_.message_answers.push_back(Prompts::Answer::yes);
    page->on_start_batch();
    EXPECT_EQ(host.status_message(), "Save an Auphonic API key in Options first.");
    EXPECT_TRUE(host.status_focused);
}

// The main window's Alt letter answer: the showing section first, then the shared area.
class MainFrameShortcutTest : public ::testing::Test {
protected:
    testing::TempDataLocations data;
    MainFrame* frame = nullptr;
    void SetUp() override {
        // The prompts are handed over to the window, and the test keeps no pointer to them; no
        // test here needs to queue an answer.
        frame = new MainFrame(false, std::make_unique<testing::ScriptedPrompts>());
        frame->Show();
        testing::pump_events();
    }
    void TearDown() override {
        frame->Destroy();
        // Destroying a top-level window puts the deletion off until the event loop runs, so events
        // are pumped to let it finish while the temporary data locations still exist.
        testing::pump_events(20ms);
    }
};

TEST_F(MainFrameShortcutTest, LettersReachTheShowingSectionOrTheSharedArea) {
    for (SectionKind kind :
         {SectionKind::singletrack, SectionKind::batch, SectionKind::multitrack, SectionKind::history}) {
        SCOPED_TRACE(section_caption(kind));
        // The enum value is used directly as the page index, so the order of SectionKind must
        // match the order of the notebook's pages. The two checks that follow fail if either is
        // rearranged alone.
        frame->notebook()->SetSelection(int(kind));
        const Section& page = frame->section(kind);
        EXPECT_EQ(frame->notebook()->GetPage(std::size_t(kind)), &page);
        EXPECT_EQ(frame->notebook()->GetPageText(std::size_t(kind)).utf8_string(), section_caption(kind));
        EXPECT_EQ(frame->main_shortcut_target('R'), page.shortcut_target('R'));
        // History's own Download all takes D from the shared area.
        EXPECT_EQ(frame->main_shortcut_target('D'), kind == SectionKind::history
                                                        ? page.shortcut_target('D')
                                                        : frame->status_area().download_button());
        EXPECT_EQ(frame->main_shortcut_target('J'), frame->status_area().production_report_button());
        EXPECT_EQ(frame->main_shortcut_target('U'), frame->status_area().open_folder_button());
        EXPECT_EQ(frame->main_shortcut_target('E'), frame->status_area().open_status_button());
        // History has a target for Y. For the other three kinds both sides are null, which shows
        // that the shared area does not answer this letter.
        EXPECT_EQ(frame->main_shortcut_target('Y'), page.shortcut_target('Y'));
    }
    frame->notebook()->SetSelection(0);
    EXPECT_EQ(frame->main_shortcut_target('G'), frame->singletrack().shortcut_target('G'));
    // The line above would also hold if both sides were null, so this one makes sure that there is
    // a real target.
    EXPECT_NE(frame->main_shortcut_target('G'), nullptr);
}

}  // namespace
}  // namespace tarnwick
