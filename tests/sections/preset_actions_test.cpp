// Managing presets from the preset areas against the local test service:
// renaming (with or without the tab's choices), deleting with the next preset
// selected, saving a tab's choices as a new preset, the keys and the menu.
#include "sections/preset_actions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <fstream>

#include "dialogs/dialog_test_support.h"
#include "dialogs/preset_name_dialog.h"
#include "sections/multitrack_page.h"
#include "sections/singletrack_page.h"
#include "support/frame_with_service.h"
#include "support/gui_test_support.h"

namespace tarnwick {
namespace {

using json = nlohmann::json;
using ::testing::ElementsAre;
using testing::Fault;
using ::testing::HasSubstr;
using testing::queue_opening;
using namespace std::chrono_literals;

// One preset as the service lists it. The flag decides which lists it appears in: singletrack
// presets go to the singletrack and batch choices, multitrack ones to the multitrack choice.
json preset_element(const std::string& name, const std::string& uuid, bool multitrack = false) {
    return {{"preset_name", name}, {"uuid", uuid}, {"is_multitrack", multitrack}};
}

// The entries in the order shown, with the manual entry first, so a comparison checks the order as
// well as the names.
std::vector<std::string> items(const wxChoice* choice) {
    std::vector<std::string> result;
    for (unsigned i = 0; i < choice->GetCount(); ++i) result.push_back(choice->GetString(i).utf8_string());
    return result;
}

// Sends the button's event straight to its handlers, without mouse or focus. The handlers run
// before this returns, so a button that opens a menu or dialog keeps the caller waiting until that
// is closed.
void press(wxWindow* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

const std::string MANUAL = MANUAL_PRESET_NAME;

class PresetActionsTest : public testing::FrameWithServiceTest {
protected:
    void SetUp() override {
        FrameWithServiceTest::SetUp();
        // Three singletrack presets and one multitrack preset. The singletrack and batch choices
        // therefore have four entries each, counting the manual one.
        service.set_presets({preset_element("One", "u1"), preset_element("Two", "u2"),
                             preset_element("Three", "u3"), preset_element("Band", "m1", true)});
        frame->session().api_key = "test-key";
        // Comes after the presets and the key are in place, since the lists are filled from the
        // service.
        frame->load_all_presets();
    }

    PresetChoice* choice(PresetSection section) { return frame->preset_choice(section); }
    std::string selected(PresetSection section) {
        return choice(section)->GetStringSelection().utf8_string();
    }
    void select(PresetSection section, const std::string& name) {
        // Selecting from code sends no choice event, unlike a selection by the user. The returned
        // flag is not looked at, so a name that is not in the list would go unnoticed here.
        choice(section)->SetStringSelection(wxString::FromUTF8(name));
    }

    // Answers the next name dialog with `typed`, checking its title and what it showed.
    void name_answer(const std::string& title, const std::string& shown, const std::string& typed,
                     int result = wxID_OK) {
        // The callback runs later, when the dialog opens, so it captures copies: the arguments may
        // be gone by then. The expectations inside it therefore fail during the action and not at
        // this call.
        queue_opening<PresetNameDialog>(
            *prompts,
            [=](PresetNameDialog& dialog) {
                EXPECT_EQ(dialog.GetTitle().utf8_string(), title);
                EXPECT_EQ(dialog.name_field->GetValue().utf8_string(), shown);
                dialog.name_field->ChangeValue(wxString::FromUTF8(typed));
            },
            result);
    }

    std::vector<std::string> routes() {
        std::vector<std::string> found;
        for (const auto& request : service.requests()) {
            // Leaves out the GET requests that reload the lists, so what remains is what the
            // action itself asked for, in order. The part up to "/api/" is cut off, which gives
            // entries such as "DELETE preset/u2.json".
            if (request.path.find("presets.json") == std::string::npos || request.method != "GET")
                found.push_back(request.method + " " + request.path.substr(request.path.find("/api/") + 5));
        }
        return found;
    }
    std::string body_of(const std::string& route) {
        for (const auto& request : service.requests()) {
            // Returns the body of the first match, so the log should be cleared before the action.
            // Without a match the result is empty, and json::parse throws on it, which fails the
            // test.
            if (request.method + " " + request.path.substr(request.path.find("/api/") + 5) == route)
                return request.body;
        }
        return {};
    }

    void wait_for_reload() {
        // One load anywhere in the log is enough, so service.clear_requests() has to come before
        // the action; otherwise an earlier load would end the wait at once. A failed ASSERT leaves
        // this helper only, and the calling test goes on.
        ASSERT_TRUE(testing::pump_events_until(
            [&] {
                int loads = 0;
                for (const auto& request : service.requests())
                    loads += request.method == "GET" && request.path.ends_with("presets.json");
                return loads >= 1;
            },
            5s));
        // The request is logged before its answer has reached the lists, so events are pumped a
        // little longer to let the choices fill.
        testing::pump_events(300ms);
    }
};

TEST_F(PresetActionsTest, DeletingSelectsThePresetThatMovesIntoItsPlaceInEveryList) {
    // The choices start on different presets: batch on the one to be deleted, singletrack on
    // another that has to stay selected although its position changes.
    select(PresetSection::batch, "Two");
    select(PresetSection::singletrack, "Three");
    service.clear_requests();
    frame->notebook()->SetSelection(int(SectionKind::batch));
    testing::pump_events(100ms);
    choice(PresetSection::batch)->SetFocus();
    // The Delete key goes to the focused window, so the test makes sure the batch choice has the
    // focus before sending it.
    ASSERT_TRUE(
        testing::pump_events_until([&] { return wxWindow::FindFocus() == choice(PresetSection::batch); }));
    prompts->message_answers.push_back(Prompts::Answer::yes);
    wxUIActionSimulator().Char(WXK_DELETE);
    // Waits for the deletion itself first, then for the reload that follows it.
    ASSERT_TRUE(testing::pump_events_until([&] { return !routes().empty(); }, 5s));
    wait_for_reload();

    EXPECT_EQ(prompts->asked[0].title, "Confirm preset deletion");
    EXPECT_EQ(prompts->asked[0].text, "Delete the Auphonic preset Two? This cannot be undone.");
    EXPECT_THAT(routes(), ElementsAre("DELETE preset/u2.json"));
    EXPECT_EQ(items(choice(PresetSection::singletrack)), (std::vector<std::string>{MANUAL, "One", "Three"}));
    // "Two" was at position 2, after the manual entry and "One". Once it is gone "Three" stands at
    // position 2 and is selected.
    EXPECT_EQ(selected(PresetSection::batch), "Three");
    // Here "Three" was selected before the deletion, and it stays selected by name while its
    // position falls from 3 to 2.
    EXPECT_EQ(selected(PresetSection::singletrack), "Three");
    EXPECT_EQ(wxWindow::FindFocus(), choice(PresetSection::batch));
}

TEST_F(PresetActionsTest, NothingIsDeletedWithoutASavedPresetOrAYes) {
    service.clear_requests();
    struct Case {
        std::string selection;
        std::optional<Prompts::Answer> answer;
        std::string status;
    };
    const Case cases[] = {
        {MANUAL, std::nullopt, "Choose a saved Auphonic preset before using delete."},
        {"One", Prompts::Answer::no, ""},  // No, Escape and the close box all answer No
    };
    for (const Case& c : cases) {
        // An empty status is what the second case expects at the end, so the message of the first
        // case must be gone.
        frame->set_status("");
        select(PresetSection::singletrack, c.selection);
        if (c.answer) prompts->message_answers.push_back(*c.answer);
        auto* area_choice = choice(PresetSection::singletrack);
        area_choice->SetFocus();
        wxUIActionSimulator().Char(WXK_DELETE);
        // There is no event to wait for when nothing should happen, so a fixed time is given for
        // an unwanted request or message to show up.
        testing::pump_events(300ms);
        EXPECT_EQ(frame->status_message(), c.status) << c.selection;
        // An empty queue shows that the question was really asked in the second case and took its
        // No.
        EXPECT_TRUE(prompts->message_answers.empty());
        EXPECT_EQ(wxWindow::FindFocus(), area_choice) << c.selection;
    }
    EXPECT_TRUE(routes().empty());
    EXPECT_EQ(items(choice(PresetSection::singletrack)).size(), 4u);
}

TEST_F(PresetActionsTest, EditRenamesAndWritesTheTabsChoicesOnlyAfterYes) {
    auto& single = dynamic_cast<SingletrackPage&>(frame->section(SectionKind::singletrack));
    // Gives the tab a processing override and an output override, so that a Yes has both kinds of
    // settings to write to the preset.
    single.set_algorithms({{"denoise", true}});
    single.set_output(json{{"format", "flac"}});
    struct Case {
        Prompts::Answer answer;
        bool custom_choices;
        std::vector<std::string> sent;
    };
    // `sent` holds the expected requests in order. With Yes the rename comes first, then the
    // algorithms, and the old output files are deleted before the new ones are posted. With No the
    // rename is the only request.
    const Case cases[] = {
        {Prompts::Answer::yes,
         true,
         {"POST preset/u1.json", "POST preset/u1/algorithms.json", "DELETE preset/u1/output_files.json",
          "POST preset/u1/output_files.json"}},
        {Prompts::Answer::no, true, {"POST preset/u1.json"}},
        {Prompts::Answer::yes, false, {"POST preset/u1.json"}},
        {Prompts::Answer::cancel, true, {}},
    };
    for (const Case& c : cases) {
        if (!c.custom_choices) {
            single.set_algorithms(json::object());
            single.set_output(std::nullopt);
        }
        select(PresetSection::singletrack, "One");
        // Drops the requests of the previous case and its reload, so that wait_for_reload() and
        // routes() see this case alone.
        service.clear_requests();
        name_answer("Edit selected preset", "One", "  One renamed  ");
        prompts->message_answers.push_back(c.answer);
        PresetActions& actions = *frame->section(SectionKind::singletrack).preset_actions();
        actions.on_edit_preset();
        // A cancelled edit sends nothing and so causes no reload; waiting for one would run into
        // the time limit.
        if (!c.sent.empty()) wait_for_reload();
        EXPECT_EQ(routes(), c.sent);
        if (c.sent.empty()) continue;
        // The typed name had two spaces on each side; they are removed before it is sent.
        EXPECT_EQ(json::parse(body_of("POST preset/u1.json")), (json{{"preset_name", "One renamed"}}));
        EXPECT_EQ(selected(PresetSection::singletrack), "One renamed");
        // Back to the old name for the next case.
        service.set_presets({preset_element("One", "u1"), preset_element("Two", "u2"),
                             preset_element("Three", "u3"), preset_element("Band", "m1", true)});
        // Loads the restored presets into the choices, or "One" could not be selected at the start
        // of the next case.
        frame->load_all_presets();
    }
    // In the first case entry 0 is the name dialog and entry 1 the question that follows it.
    EXPECT_EQ(prompts->asked[1].text,
              "Apply the processing and output overrides currently selected on this tab too? Choose Yes to "
              "rename and apply them, No to rename only, or Cancel to make no changes.");
    EXPECT_EQ(prompts->asked[1].title, "Edit selected preset");
}

TEST_F(PresetActionsTest, ARefusedSettingsUpdateAfterTheRenameIsReportedAndTheListsShowTheNewName) {
    auto& single = dynamic_cast<SingletrackPage&>(frame->section(SectionKind::singletrack));
    single.set_algorithms({{"denoise", true}});
    select(PresetSection::singletrack, "Two");
    // The fault is set on the algorithms request alone, so the rename before it succeeds. The
    // preset then has its new name but not the new settings.
    service.script("POST", "preset/u2/algorithms.json",
                   Fault::reply(400, {{"form_errors", {{"denoise", json::array({"Not allowed."})}}}}));
    name_answer("Edit selected preset", "Two", "Second");
    prompts->message_answers.push_back(Prompts::Answer::yes);
    PresetActions& actions = *frame->section(SectionKind::singletrack).preset_actions();
    actions.on_edit_preset();
    // The text is put together from the route and the service's form errors, each field name
    // followed by its message.
    const std::string refused =
        "Auphonic rejected the request at preset/u2/algorithms.json: denoise: Not allowed.";
    EXPECT_EQ(frame->status_message(), refused);
    // Waits for the list itself and not for a logged load: the requests were not cleared in this
    // test, so the load made in SetUp could end wait_for_reload() too early. "Second" must stand
    // where "Two" was.
    ASSERT_TRUE(testing::pump_events_until(
        [&] {
            return items(choice(PresetSection::singletrack)) ==
                   std::vector<std::string>{MANUAL, "One", "Second", "Three"};
        },
        5s))
        << ::testing::PrintToString(items(choice(PresetSection::singletrack)));
    // A load normally announces the number of presets in the status. Here that would hide why the
    // settings were refused.
    EXPECT_EQ(frame->status_message(), refused) << "the quiet reload keeps the error";
}

TEST_F(PresetActionsTest, EmptyNamesAndCancelledNameDialogsSendNothing) {
    select(PresetSection::singletrack, "One");
    service.clear_requests();
    PresetActions& actions = *frame->section(SectionKind::singletrack).preset_actions();
    // Three spaces are trimmed to an empty name, which is refused before any request is made.
    name_answer("Edit selected preset", "One", "   ");
    actions.on_edit_preset();
    EXPECT_EQ(frame->status_message(), "Enter a preset name before saving changes.");
    // The typed name is a valid one, so the cancel is the only reason for nothing being sent.
    name_answer("Edit selected preset", "One", "Other", wxID_CANCEL);
    actions.on_edit_preset();
    EXPECT_EQ(wxWindow::FindFocus(), choice(PresetSection::singletrack));

    name_answer("Save singletrack preset", "", " ");
    // Called directly with empty settings, since the name is checked before they matter. The
    // dialog opens blank because a new preset has no name yet.
    save_tab_as_preset(*frame, TabSettings{}, std::nullopt);
    EXPECT_EQ(frame->status_message(), "Enter a preset name before saving.");
    // Holds for all three attempts, because the log was last cleared before the first of them.
    EXPECT_TRUE(routes().empty());
}

TEST_F(PresetActionsTest, SavingSelectsTheNewPresetInItsOwnListOnly) {
    auto& single = dynamic_cast<SingletrackPage&>(frame->section(SectionKind::singletrack));
    single.set_algorithms({{"leveler", true}});
    // The new singletrack preset is added to the batch choice as well, so a selection there shows
    // whether saving moves it.
    select(PresetSection::batch, "Three");
    service.clear_requests();
    name_answer("Save singletrack preset", "", "  Weekly interview ");
    // The control behind the letter K is the tab's button for saving its choices; the name dialog
    // is answered while press() is still running.
    press(single.shortcut_target('K'));
    wait_for_reload();
    const json sent = json::parse(body_of("POST presets.json"));
    EXPECT_EQ(sent["preset_name"], "Weekly interview");
    EXPECT_EQ(sent["algorithms"], (json{{"leveler", true}}));
    // The list of tracks belongs to multitrack presets, so it has to be absent here and not merely
    // empty.
    EXPECT_FALSE(sent.contains("multi_input_files"));
    EXPECT_EQ(selected(PresetSection::singletrack), "Weekly interview");
    EXPECT_EQ(selected(PresetSection::batch), "Three");
}

TEST_F(PresetActionsTest, AMultitrackPresetCarriesTheTracksEvenWithoutCustomChoices) {
    auto& multi = dynamic_cast<MultitrackPage&>(frame->section(SectionKind::multitrack));
    const auto folder = data.locations.home_folder / "Recordings";
    std::filesystem::create_directories(folder);
    // Four bytes are enough, since this test saves the tracks' settings and does not upload the
    // files. Each stream is closed at once, so the files exist when they are added.
    for (const char* name : {"host.wav", "music.wav"}) std::ofstream(folder / name) << "RIFF";
    prompts->paths_answers.push_back(
        std::vector<std::filesystem::path>{folder / "host.wav", folder / "music.wav"});
    // Opens the page's file dialog, which takes the two paths queued above. The tracks then keep
    // their default settings.
    multi.on_add_tracks();
    service.clear_requests();
    name_answer("Save multitrack preset", "", "Panel");
    press(multi.shortcut_target('K'));
    wait_for_reload();
    const json sent = json::parse(body_of("POST presets.json"));
    EXPECT_EQ(sent["is_multitrack"], true);
    ASSERT_EQ(sent["multi_input_files"].size(), 2u);
    // A track's identifier comes from its file name without the extension, and the order of the
    // chosen files is kept.
    EXPECT_EQ(sent["multi_input_files"][1]["id"], "music");
    EXPECT_EQ(selected(PresetSection::multitrack), "Panel");
    // "Panel" joins "Band", which makes two multitrack presets; the three singletrack ones are
    // unchanged.
    EXPECT_EQ(frame->status_message(), "Loaded 3 singletrack and 2 multitrack presets.");
}

// Shift+F10 opens the menu from the keyboard; Escape closes it and the focus
// is back on the preset choice. Choosing "Delete selected preset..." runs
// the delete flow before the menu call returns.
TEST_F(PresetActionsTest, TheMenuOpensFromTheKeyboardAndReturnsTheFocusToTheChoice) {
    auto* area_choice = choice(PresetSection::singletrack);
    select(PresetSection::singletrack, MANUAL);
    area_choice->SetFocus();
    testing::pump_events(100ms);
    // An open menu holds up the call that opened it, so the keys cannot be sent from the lines
    // after that call. The timer still fires while the menu is open and sends them from there.
    wxTimer later;
    // The timer's handler refers to this vector, so giving it new keys further down changes what
    // the next start of the timer sends.
    std::vector<int> keys = {WXK_ESCAPE};
    later.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (int key : keys) wxUIActionSimulator().Char(key);
    });
    later.StartOnce(500);
    wxUIActionSimulator().Char(WXK_F10, wxMOD_SHIFT);
    // Longer than the timer's 500 ms, so Escape has been sent and handled by the time the focus is
    // checked.
    testing::pump_events(1s);
    EXPECT_EQ(wxWindow::FindFocus(), area_choice);
    // This is still the message of the load in SetUp: opening the menu and closing it with Escape
    // says nothing.
    EXPECT_EQ(frame->status_message(), "Loaded 3 singletrack presets and 1 multitrack preset.");

    // Up from the top wraps to the last item, Delete; on the manual entry it
    // says a saved preset is needed.
    keys = {WXK_UP, WXK_RETURN};
    // The timer has to be started before the menu is opened, because press() returns only after
    // the menu has closed.
    later.StartOnce(500);
    press(frame->section(SectionKind::singletrack).shortcut_target('N'));
    testing::pump_events(300ms);
    EXPECT_EQ(frame->status_message(), "Choose a saved Auphonic preset before using delete.");
    EXPECT_EQ(wxWindow::FindFocus(), area_choice);
}

}  // namespace
}  // namespace tarnwick
