// The Options dialog: saving and removing the key, choosing the outputs
// folder, and how the main window opens it. Under Xvfb, with scripted prompts
// and the local test service.
#include "dialogs/options_dialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <fstream>

#include "app/main_frame.h"
#include "fakes/fake_auphonic.h"
#include "sections/preset_area.h"
#include "sections/status_area.h"
#include "settings/api_key_store.h"
#include "settings/data_test_support.h"
#include "settings/preferences.h"
#include "support/frame_with_service.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using testing::FakeAuphonic;
using testing::ScriptedPrompts;
using testing::TempDataLocations;
using testing::TempDir;

// The tests drive the dialog's own handlers and then compare the places a setting lives in: the
// stored copy on disk, the frame's session, and what the dialog and the status line show. Answers
// to prompts are queued before the handler is called, because the handler asks and continues in
// the same call. Preset loading is the exception: it is queued and runs when events are pumped.
class OptionsDialogTest : public testing::FrameWithServiceTest {
protected:
    // The base class goes first, as it sets up what the tests work with. One preset of each kind
    // gives the loading message its counts of 1 and 1.
    void SetUp() override {
        FrameWithServiceTest::SetUp();
        service.set_presets({{{"preset_name", "Podcast"}, {"uuid", "u-pod"}},
                             {{"preset_name", "Round table"}, {"uuid", "u-rt"}, {"is_multitrack", true}}});
    }

    // The data folder cannot be created: a file stands where it would go.
    void block_the_data_folder() {
        // Deletes what the parent folder held, including anything a test stored there earlier, and
        // puts a plain file in its place. Creating the data folder below a file must then fail,
        // which makes every later save into it fail too.
        std::filesystem::remove_all(data.locations.data_folder.parent_path());
        std::ofstream(data.locations.data_folder.parent_path()) << "not a folder";
    }
};

TEST_F(OptionsDialogTest, LayoutNamesAndInitialState) {
    // The key is put in the session alone and not stored, so the hint checked below has to come
    // from the session.
    frame->session().api_key = "held";
    OptionsDialog dialog(*frame);
    EXPECT_EQ(dialog.GetTitle(), "Tarnwick options");
    EXPECT_TRUE(dialog.GetName().empty());
    EXPECT_TRUE(dialog.HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(dialog.GetSize(), wxSize(720, 500));
    EXPECT_EQ(dialog.key_field->GetName(), "Auphonic API key");
    EXPECT_TRUE(dialog.key_field->HasFlag(wxTE_PASSWORD));
    // The saved key is never shown: only a hint says that one is held.
    EXPECT_TRUE(dialog.key_field->GetValue().empty());
    EXPECT_EQ(dialog.key_field->GetHint(), "A key is saved securely");
    EXPECT_EQ(dialog.save_key_button->GetName(), "Save API key securely");
    EXPECT_EQ(dialog.remove_key_button->GetName(), "Remove saved API key");
    EXPECT_EQ(dialog.folder_field->GetName(), "Current outputs folder");
    EXPECT_FALSE(dialog.folder_field->IsEditable());
    EXPECT_EQ(dialog.folder_field->GetValue().utf8_string(), frame->session().output_folder.string());
    EXPECT_EQ(dialog.choose_folder_button->GetName(), "Choose outputs folder");
    EXPECT_EQ(dialog.close_button->GetName(), "Close preferences");
    EXPECT_EQ(dialog.close_button->GetLabel(), "Close");
    // Escape closes like Close.
    EXPECT_EQ(dialog.GetEscapeId(), dialog.close_button->GetId());

    frame->session().api_key.reset();
    // A second dialog is built to see the starting state without a key; the first one was set up
    // while a key was held.
    OptionsDialog without_key(*frame);
    EXPECT_TRUE(without_key.key_field->GetHint().empty());
}

// Saving must reach the store, the session and the dialog at once, while the presets are fetched
// afterwards without closing the dialog.
TEST_F(OptionsDialogTest, SavingStoresTheTrimmedKeyAndLoadsPresetsWhileTheDialogIsOpen) {
    OptionsDialog dialog(*frame);
    dialog.Show();
    dialog.Raise();
    testing::pump_events();
    // Spaces in front and a space and a tab behind must all go, leaving "new-key".
    dialog.key_field->ChangeValue("  new-key \t");

    dialog.on_save_key();

    // Reads the key back from the store, independently of the session checked on the next line.
    EXPECT_EQ(load_api_key(), "new-key");
    EXPECT_EQ(frame->session().api_key, "new-key");
    EXPECT_TRUE(dialog.key_field->GetValue().empty());
    EXPECT_EQ(dialog.key_field->GetHint(), "A key is saved securely");
    EXPECT_EQ(frame->status_message(), "API key saved securely. Loading presets now.");
    EXPECT_TRUE(service.requests().empty());  // queued, not yet run

    // rfind with position 0 looks at the start alone, so this waits until the message begins with
    // "Loaded".
    ASSERT_TRUE(testing::pump_events_until([&] { return frame->status_message().rfind("Loaded", 0) == 0; }));
    EXPECT_EQ(frame->status_message(), "Loaded 1 singletrack preset and 1 multitrack preset.");
    // One singletrack preset gives two entries, so the choice holds one entry besides the presets.
    EXPECT_EQ(frame->preset_choice(PresetSection::singletrack)->GetCount(), 2u);
    EXPECT_TRUE(dialog.IsShown());
    const auto requests = service.requests();
    // A single request serves both kinds of preset.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/presets.json");
    EXPECT_TRUE(prompts->asked.empty());
}

TEST_F(OptionsDialogTest, EnterInTheKeyFieldSaves) {
    OptionsDialog dialog(*frame);
    dialog.Show();
    dialog.Raise();
    testing::pump_events();
    dialog.key_field->ChangeValue("typed-key");
    // Sends the event the toolkit sends for Enter in a text field, so the binding to the save
    // action is tested and not just the handler.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, dialog.key_field->GetId());
    enter.SetEventObject(dialog.key_field);
    dialog.key_field->ProcessWindowEvent(enter);
    EXPECT_EQ(frame->session().api_key, "typed-key");
    EXPECT_EQ(load_api_key(), "typed-key");
    // Lets the queued loading finish before the fixture is taken down.
    testing::pump_events_until([&] { return frame->status_message().rfind("Loaded", 0) == 0; });
}

// A key of nothing but spaces counts as empty after trimming. The user is told so, the focus
// returns to the field, and the key already held stays.
TEST_F(OptionsDialogTest, AnEmptyKeyIsRefused) {
    frame->session().api_key = "kept";
    OptionsDialog dialog(*frame);
    dialog.Show();
    dialog.Raise();
    testing::pump_events();
    dialog.key_field->ChangeValue("   ");
    prompts->message_answers.push_back(Prompts::Answer::ok);

    dialog.on_save_key();

    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].title, "API key not saved");
    EXPECT_EQ(prompts->asked[0].text, "Enter an Auphonic API key before saving.");
    EXPECT_EQ(frame->session().api_key, "kept");
    // The held key was never stored, so an empty store shows that the refused save wrote nothing.
    EXPECT_FALSE(load_api_key());
    EXPECT_EQ(frame->status_message(), "Ready.");
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), dialog.key_field);
    EXPECT_TRUE(service.requests().empty());
}

// The store fails first, so neither the session nor the typed text may change and no presets may
// be requested.
TEST_F(OptionsDialogTest, AKeyThatCannotBeStoredLeavesEverythingAsItWas) {
    frame->session().api_key = "old-key";
    // Done before the save, so that writing the key is what fails.
    block_the_data_folder();
    OptionsDialog dialog(*frame);
    dialog.key_field->ChangeValue("new-key");
    prompts->message_answers.push_back(Prompts::Answer::ok);

    dialog.on_save_key();

    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].title, "API key not saved");
    // Only the beginning is compared, because the reason after it depends on the system.
    EXPECT_EQ(prompts->asked[0].text.rfind("Could not save the API key: ", 0), 0u) << prompts->asked[0].text;
    EXPECT_EQ(prompts->asked[0].text.find("new-key"), std::string::npos);  // the key itself is never shown
    EXPECT_EQ(frame->session().api_key, "old-key");
    // The typed key stays in the field, so the user can try again without entering it anew.
    EXPECT_EQ(dialog.key_field->GetValue(), "new-key");
    EXPECT_EQ(frame->status_message(), "Ready.");
    testing::pump_events();
    EXPECT_TRUE(service.requests().empty());
}

// Goes through three rounds: No must change nothing, Yes must clear both the store and the
// session, and a further Yes with no key left must report the same result.
TEST_F(OptionsDialogTest, RemovingAsksFirstAndOnYesForgetsTheKey) {
    // Store and session are both filled, since setting one does not fill the other here and the
    // removal has to clear both.
    save_api_key("stored");
    frame->session().api_key = "stored";
    OptionsDialog dialog(*frame);
    dialog.Show();
    dialog.Raise();
    testing::pump_events();

    prompts->message_answers.push_back(Prompts::Answer::no);
    dialog.on_remove_key();
    EXPECT_EQ(load_api_key(), "stored");
    EXPECT_EQ(frame->session().api_key, "stored");
    EXPECT_EQ(frame->status_message(), "Ready.");

    prompts->message_answers.push_back(Prompts::Answer::yes);
    dialog.on_remove_key();
    ASSERT_EQ(prompts->asked.size(), 2u);
    // Both rounds must have asked the same question, whatever the answer was.
    for (const auto& asked : prompts->asked) {
        EXPECT_EQ(asked.title, "Confirm removal");
        EXPECT_EQ(asked.text, "Remove the saved Auphonic API key for your user account on this computer?");
    }
    EXPECT_FALSE(load_api_key());
    EXPECT_FALSE(frame->session().api_key);
    EXPECT_TRUE(dialog.key_field->GetHint().empty());
    EXPECT_EQ(frame->status_message(), "Saved API key removed.");
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), dialog.key_field);

    // Without a key it still asks and reports the same.
    frame->set_status("Ready.", false, false);
    prompts->message_answers.push_back(Prompts::Answer::yes);
    dialog.on_remove_key();
    EXPECT_EQ(prompts->asked.size(), 3u);
    EXPECT_EQ(frame->status_message(), "Saved API key removed.");
}

// Cancels the chooser once and then picks a folder. There is no separate save step: the choice
// goes to the preferences, the session, the field and the status line within the one call.
TEST_F(OptionsDialogTest, ChoosingAFolderStoresItAtOnce) {
    const auto chosen = data.locations.home_folder / "Chosen outputs";
    std::filesystem::create_directories(chosen);
    const auto before = frame->session().output_folder;
    OptionsDialog dialog(*frame);
    dialog.Show();
    dialog.Raise();
    testing::pump_events();

    prompts->path_answers.push_back(std::nullopt);  // cancelled
    dialog.on_choose_output_folder();
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].kind, "folder");
    EXPECT_EQ(prompts->asked[0].title, "Choose outputs folder");
    // For a folder request the recorded text is the folder the chooser was given to start from,
    // here the current one.
    EXPECT_EQ(prompts->asked[0].text, before.string());
    EXPECT_EQ(frame->session().output_folder, before);
    EXPECT_EQ(frame->status_message(), "Ready.");
    // Cancelling must not write the current folder into the preferences either.
    EXPECT_FALSE(load_preferences().contains("output_folder"));

    prompts->path_answers.push_back(chosen);
    dialog.on_choose_output_folder();
    EXPECT_EQ(load_output_folder(), chosen);
    EXPECT_EQ(frame->session().output_folder, chosen);
    EXPECT_EQ(dialog.folder_field->GetValue().utf8_string(), chosen.string());
    EXPECT_EQ(frame->status_message(), "Outputs folder saved as " + chosen.string() + ".");
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), dialog.choose_folder_button);
}

// With the data folder blocked the new choice cannot be written, so the session and the field must
// keep the old folder.
TEST_F(OptionsDialogTest, AFolderThatCannotBeStoredKeepsTheOldOne) {
    const auto before = frame->session().output_folder;
    block_the_data_folder();
    OptionsDialog dialog(*frame);
    prompts->path_answers.push_back(data.locations.home_folder);
    prompts->message_answers.push_back(Prompts::Answer::ok);

    dialog.on_choose_output_folder();

    // Two prompts are recorded, the folder chooser at 0 and the error message at 1, which is why
    // the checks below use the second.
    ASSERT_EQ(prompts->asked.size(), 2u);
    EXPECT_EQ(prompts->asked[1].title, "Options not saved");
    EXPECT_EQ(prompts->asked[1].text.rfind("Could not save the outputs folder setting: ", 0), 0u);
    EXPECT_EQ(frame->session().output_folder, before);
    EXPECT_EQ(dialog.folder_field->GetValue().utf8_string(), before.string());
    EXPECT_EQ(frame->status_message(), "Ready.");
}

// Opens the dialog as the menu does. The focus is checked twice: on the key field while the dialog
// is open, and back on the earlier control afterwards.
TEST_F(OptionsDialogTest, PreferencesMenuOpensTheDialogWithTheKeyFieldFocusedAndGivesTheFocusBack) {
    wxMenuBar* bar = frame->GetMenuBar();
    wxMenuItem* item = bar->FindItem(wxID_PREFERENCES);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsEnabled());
    EXPECT_EQ(item->GetItemLabel(), "&Preferences...\tCtrl+,");

    // Gives the focus a known place to return to. The events are pumped so that it has really
    // arrived there before the dialog opens.
    frame->section(SectionKind::singletrack).shortcut_target('R')->SetFocus();
    testing::pump_events();
    bool key_field_focused = false;
    // Runs while the dialog is open. The result is kept in a variable outside, as the dialog is
    // gone when it is checked.
    prompts->dialog_answers.push_back([&](wxDialog& dialog) {
        auto& options = dynamic_cast<OptionsDialog&>(dialog);
        key_field_focused =
            testing::pump_events_until([&] { return wxWindow::FindFocus() == options.key_field; }, 2000ms);
        return int(wxID_OK);
    });

    // Sends the menu command itself, so the test does not depend on the keyboard shortcut reaching
    // the window.
    wxCommandEvent command(wxEVT_MENU, wxID_PREFERENCES);
    frame->ProcessWindowEvent(command);

    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].title, "Tarnwick options");
    EXPECT_TRUE(key_field_focused);
    ASSERT_TRUE(testing::pump_events_until(
        [&] {
            return wxWindow::FindFocus() == frame->section(SectionKind::singletrack).shortcut_target('R');
        },
        2000ms));
}

// An action that needs the service opens Options when no key is held. If a key is saved there, the
// same call to client() carries on with it, and the user need not start the action again.
TEST_F(OptionsDialogTest, AnActionWithoutAKeyGoesOnWithAKeySavedInTheDialog) {
    frame->session().api_key.reset();
    prompts->dialog_answers.push_back([&](wxDialog& dialog) {
        auto& options = dynamic_cast<OptionsDialog&>(dialog);
        options.key_field->ChangeValue("fresh-key");
        options.on_save_key();
        return int(wxID_OK);
    });
    // This call opens the dialog, plays the queued answer and returns after the dialog has closed.
    EXPECT_NE(frame->client(), nullptr);
    EXPECT_EQ(frame->session().api_key, "fresh-key");
    // The reload that saving queued still runs.
    EXPECT_TRUE(testing::pump_events_until([&] { return frame->status_message().rfind("Loaded", 0) == 0; }));
}

// Closing Options without a key abandons the action; the failure's focus on
// "Open status report" is not undone by the return from the dialog.
TEST_F(OptionsDialogTest, AnActionWithoutAKeyFailsWhenNoneWasSaved) {
    frame->session().api_key.reset();
    // Gives the focus a place that differs from the one expected at the end.
    frame->notebook()->SetFocus();
    prompts->dialog_answers.push_back([](wxDialog&) { return int(wxID_CANCEL); });
    // The exception is what is being tested, so reaching the line after the call counts as a
    // failure.
    try {
        frame->client();
        ADD_FAILURE() << "client() returned without a key";
    } catch (const AuphonicError& error) {
        EXPECT_STREQ(error.what(), "Save an Auphonic API key in Options first.");
        frame->set_status(error.what(), true);
    }
    // Pumps for a fixed time and not until a condition holds. The point is that no late return of
    // the focus undoes the move, and a wait that ends at the first match could miss that.
    testing::pump_events(200ms);
    EXPECT_EQ(wxWindow::FindFocus(), frame->status_area().open_status_button());
}

}  // namespace
}  // namespace tarnwick
