// The preset areas of the production pages and the loading of presets, under
// Xvfb against the local test service.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>

#include "app/main_frame.h"
#include "fakes/fake_auphonic.h"
#include "sections/preset_area.h"
#include "sections/section.h"
#include "sections/singletrack_page.h"
#include "sections/status_area.h"
#include "settings/api_key_store.h"
#include "settings/data_test_support.h"
#include "support/frame_with_service.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"
#include "ui/naming.h"
#include "ui/progress_dialog.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using testing::FakeAuphonic;
using testing::Fault;
using testing::ScriptedPrompts;
using testing::TempDataLocations;
using testing::TempDir;

// The hold given to scripted slow replies. The waits that outlast it are computed from it as STALL
// + 1000ms, here 2200ms, so a new value carries through. It must stay long enough for a test to
// act while the reply is still pending.
constexpr auto STALL = 1200ms;

// The flag decides where the element ends up after a load: false puts it in both the singletrack
// and the batch choice, true in the multitrack choice.
nlohmann::json preset_element(const std::string& name, const std::string& uuid, bool multitrack = false) {
    return {{"preset_name", name}, {"uuid", uuid}, {"is_multitrack", multitrack}};
}

// Entries come back in display order, so comparing the result with a vector checks the sorting as
// well as the content.
std::vector<std::string> items(const wxChoice* choice) {
    std::vector<std::string> result;
    for (unsigned i = 0; i < choice->GetCount(); ++i) result.push_back(choice->GetString(i).utf8_string());
    return result;
}

// wxWidgets gives an empty string when nothing is selected, so a cleared choice can be told from
// one standing on the manual entry.
std::string selected(const PresetChoice* choice) {
    return choice->GetStringSelection().utf8_string();
}

// The event goes straight through the button's handlers, so whatever the handler does, a modal
// dialog included, is over when this returns. Tests can therefore check the status message on the
// next line without pumping events.
void press(wxWindow* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

const std::string MANUAL = MANUAL_PRESET_NAME;
// The text that matches the presets from SetUp: Podcast and Interview make the plural count, Round
// table the singular one.
const std::string LOADED_TWO_AND_ONE = "Loaded 2 singletrack presets and 1 multitrack preset.";

// Each test starts with a filled service and a keyed window whose choices hold nothing but the
// manual entry. It then picks its own way to load: load_all_presets with true for the start-up
// load, or a press on a page's refresh button.
class PresetListsTest : public testing::FrameWithServiceTest {
protected:
    void SetUp() override {
        // Podcast is given before Interview on purpose: the choices are expected to show Interview
        // first, so a list left in service order would fail.
        service.set_presets({preset_element("Podcast", "u-pod"), preset_element("Interview", "u-int"),
                             preset_element("Round table", "u-rt", true)});
        frame = make_frame(false);
        // The key goes into this window's session and is not saved, so a window made later in the
        // same test does not find it.
        frame->session().api_key = "test-key";
    }

    // The pointers are read from the current frame on each call, so they stay right after a test
    // replaces the frame. Calling this once frame is null is not allowed.
    std::array<PresetChoice*, 3> choices() const {
        return {frame->preset_choice(PresetSection::singletrack), frame->preset_choice(PresetSection::batch),
                frame->preset_choice(PresetSection::multitrack)};
    }

    void wait_for_request_then_answer() {
        // Seeing the request first matters: without it, a test that expects no change would also
        // pass when the load had not even started. This works as a wait only while the service has
        // recorded no earlier request.
        ASSERT_TRUE(testing::pump_events_until([&] { return !service.requests().empty(); }));
        // Long enough for the stalled reply to arrive and be handed over.
        testing::pump_events(STALL + 1000ms);
    }

    // This is the state before any load, so finding it after a reply has come in shows that the
    // reply was dropped.
    void expect_only_manual_entries() {
        for (auto* choice : choices()) {
            EXPECT_EQ(items(choice), std::vector<std::string>{MANUAL});
            EXPECT_EQ(selected(choice), MANUAL);
        }
    }
};

TEST_F(PresetListsTest, EachPageStartsWithItsPresetArea) {
    struct Expected {
        SectionKind kind;
        PresetSection section;
        std::string label, refresh_label, actions_label;
    };
    // The ampersand marks the underlined letter, which has to agree with the shortcut_target
    // letters below: "Si&ngletrack preset actions" and "Batch preset actio&ns" both give N.
    const Expected pages[] = {
        {SectionKind::singletrack, PresetSection::singletrack,
         "Singletrack &preset:", "&Refresh singletrack presets", "Si&ngletrack preset actions"},
        {SectionKind::batch, PresetSection::batch, "Batch &preset:", "&Refresh batch presets",
         "Batch preset actio&ns"},
        {SectionKind::multitrack, PresetSection::multitrack,
         "Multitrack &preset:", "&Refresh multitrack presets", "Multitrack preset actio&ns"},
    };
    for (const auto& expected : pages) {
        SCOPED_TRACE(expected.label);
        const Section& page = frame->section(expected.kind);
        const PresetChoice* choice = frame->preset_choice(expected.section);
        const wxWindow* refresh = page.shortcut_target('R');
        const wxWindow* actions = page.shortcut_target('N');
        ASSERT_TRUE(choice && refresh && actions);
        EXPECT_EQ(page.shortcut_target('P'), choice);
        const auto& children = page.GetChildren();
        // Children are listed in creation order, which is also the default tab order in wxWidgets.
        // The label must come directly before the choice it names, followed by refresh and
        // actions.
        ASSERT_GE(children.size(), 4u);
        auto* label = dynamic_cast<wxStaticText*>(children[0]);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetLabel().utf8_string(), expected.label);
        EXPECT_EQ(children[1], choice);
        EXPECT_EQ(children[2], refresh);
        EXPECT_EQ(children[3], actions);
        EXPECT_EQ(choice->GetName(), "Select a preset");
        EXPECT_EQ(items(choice), std::vector<std::string>{MANUAL});
        EXPECT_EQ(selected(choice), MANUAL);
        EXPECT_EQ(refresh->GetLabel().utf8_string(), expected.refresh_label);
        EXPECT_TRUE(refresh->IsEnabled());
        EXPECT_EQ(actions->GetLabel().utf8_string(), expected.actions_label);
        EXPECT_TRUE(actions->IsEnabled());
    }
    // The manual entry counts as a chosen preset with an empty uuid, not as a missing one. The
    // assertion guards the dereference that follows.
    ASSERT_TRUE(chosen_preset(frame->preset_choice(PresetSection::singletrack)));
    EXPECT_TRUE(chosen_preset(frame->preset_choice(PresetSection::singletrack))->uuid.empty());
    EXPECT_EQ(chosen_preset(frame->preset_choice(PresetSection::batch))->preset_name, MANUAL);
}

TEST_F(PresetListsTest, StartupLoadFillsTheChoicesQuietlyWithoutMovingTheFocus) {
    // The focus is parked on a control outside the preset areas, so a load that moved it would be
    // noticed at the end.
    frame->status_area().open_folder_button()->SetFocus();
    testing::pump_events();

    frame->load_all_presets(PresetTarget::singletrack, std::nullopt, true);
    // "Ready." is the message of a new window, so any other text means that the load has reported.
    ASSERT_TRUE(testing::pump_events_until([&] { return frame->status_message() != "Ready."; }));

    // The manual entry stays on top and the saved presets follow by name. Singletrack and batch
    // share one list.
    const std::vector<std::string> single = {MANUAL, "Interview", "Podcast"};
    EXPECT_EQ(items(frame->preset_choice(PresetSection::singletrack)), single);
    EXPECT_EQ(items(frame->preset_choice(PresetSection::batch)), single);
    EXPECT_EQ(items(frame->preset_choice(PresetSection::multitrack)),
              (std::vector<std::string>{MANUAL, "Round table"}));
    for (auto* choice : choices()) EXPECT_EQ(selected(choice), MANUAL);
    // The session holds saved presets alone: 2 here, while the choice shows 3 entries because of
    // the manual one.
    EXPECT_EQ(frame->session().single_presets.size(), 2u);
    ASSERT_EQ(frame->session().multi_presets.size(), 1u);
    EXPECT_EQ(frame->session().multi_presets[0].uuid, "u-rt");
    EXPECT_EQ(frame->status_message(), LOADED_TWO_AND_ONE);
    EXPECT_EQ(wxWindow::FindFocus(), frame->status_area().open_folder_button());
}

TEST_F(PresetListsTest, StartupLoadLeavesAMessageThatArrivedMeanwhile) {
    frame->load_all_presets(PresetTarget::singletrack, std::nullopt, true);
    // Set before any events are pumped, so this message is in place before the load can deliver
    // its result.
    frame->set_status("Select a downloadable output first.", true);
    // The status text is expected not to change, so the wait watches the choice instead: the
    // manual entry plus two presets makes 3.
    ASSERT_TRUE(testing::pump_events_until(
        [&] { return frame->preset_choice(PresetSection::singletrack)->GetCount() == 3; }));
    EXPECT_EQ(frame->status_message(), "Select a downloadable output first.");
}

TEST_F(PresetListsTest, AFailedStartupLoadShowsItsErrorWithTheFocusOnTheStatusReport) {
    service.script("GET", "presets.json", Fault::reply(401, {{"error_message", "Invalid API key."}}));
    frame->load_all_presets(PresetTarget::singletrack, std::nullopt, true);
    ASSERT_TRUE(testing::pump_events_until([&] { return frame->status_message() != "Ready."; }));
    // A result of 0 from rfind with start position 0 means that the text begins with this phrase.
    EXPECT_EQ(frame->status_message().rfind("Auphonic rejected the request", 0), 0u)
        << frame->status_message();
    EXPECT_NE(frame->status_message().find("Invalid API key."), std::string::npos);
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), frame->status_area().open_status_button());
    expect_only_manual_entries();
}

TEST_F(PresetListsTest, StartingWithASavedKeyLoadsOnceShown) {
    frame->Destroy();
    // The key must be saved before the new window is made, because the window's session is
    // expected to hold it straight after construction.
    save_api_key("saved-key");
    frame = make_frame(true);
    ASSERT_EQ(frame->session().api_key, "saved-key");
    ASSERT_TRUE(testing::pump_events_until([&] { return frame->status_message() != "Ready."; }));
    EXPECT_EQ(frame->status_message(), LOADED_TWO_AND_ONE);
    const auto requests = service.requests();
    // One request serves all three choices; the reply is split by its multitrack flag.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/presets.json");
}

TEST_F(PresetListsTest, StartingWithoutAKeyLoadsNothing) {
    frame->Destroy();
    frame = make_frame(true);
    ASSERT_FALSE(frame->session().api_key);
    // The absence of a request cannot be waited for, so the test allows a fixed time for an
    // unwanted one to show up.
    testing::pump_events(300ms);
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(frame->status_message(), "Ready.");
    EXPECT_TRUE(prompts->asked.empty());
}

TEST_F(PresetListsTest, RefreshDuringASlowStartupLoadWins) {
    service.script("GET", "presets.json", Fault::stall(STALL));
    frame->load_all_presets(PresetTarget::singletrack, std::nullopt, true);
    // The start-up request must reach the service before the refresh is pressed, so that it is the
    // one that takes the scripted stall.
    ASSERT_TRUE(testing::pump_events_until([&] { return !service.requests().empty(); }));

    service.set_presets({preset_element("Lecture", "u-lec")});
    press(frame->section(SectionKind::multitrack).shortcut_target('R'));
    // With no multitrack preset in the reply, a refresh from the multitrack page adds the sentence
    // about the manual option to the usual counts.
    const std::string refreshed =
        "Loaded 1 singletrack preset and 0 multitrack presets. No saved multitrack presets were found; the "
        "manual "
        "settings option is available.";
    ASSERT_EQ(frame->status_message(), refreshed);

    // The stalled start-up reply now sees yet another list; it must not apply.
    service.set_presets({preset_element("Late", "u-late"), preset_element("Late mix", "u-lm", true)});
    testing::pump_events(STALL + 1000ms);
    EXPECT_EQ(items(frame->preset_choice(PresetSection::singletrack)),
              (std::vector<std::string>{MANUAL, "Lecture"}));
    EXPECT_EQ(items(frame->preset_choice(PresetSection::multitrack)), std::vector<std::string>{MANUAL});
    EXPECT_EQ(frame->status_message(), refreshed);
    // One request from the start-up load and one from the refresh: dropping the late reply causes
    // no further request.
    EXPECT_EQ(service.requests().size(), 2u);
}

TEST_F(PresetListsTest, AStartupLoadForAKeyNoLongerHeldChangesNothing) {
    service.script("GET", "presets.json", Fault::stall(STALL));
    frame->load_all_presets(PresetTarget::singletrack, std::nullopt, true);
    // The load began under "test-key". By the time its reply arrives the session holds another
    // key, so neither the lists nor the status may change.
    frame->session().api_key = "another-key";
    wait_for_request_then_answer();
    expect_only_manual_entries();
    EXPECT_EQ(frame->status_message(), "Ready.");
}

TEST_F(PresetListsTest, AStartupLoadEndingAfterTheWindowClosedIsDropped) {
    service.script("GET", "presets.json", Fault::stall(STALL));
    frame->load_all_presets(PresetTarget::singletrack, std::nullopt, true);
    frame->Destroy();
    // From here on the test may touch the service but not the window, which is why it ends without
    // checking any control.
    frame = nullptr;
    wait_for_request_then_answer();  // the sanitizers catch any use of the gone window
    SUCCEED();
}

TEST_F(PresetListsTest, RefreshKeepsSelectionsThatStillExistAndFocusesItsChoice) {
    press(frame->section(SectionKind::singletrack).shortcut_target('R'));
    ASSERT_EQ(frame->status_message(), LOADED_TWO_AND_ONE);
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), frame->preset_choice(PresetSection::singletrack));

    // Each choice gets a different selection, so the next refresh has to restore three independent
    // ones.
    frame->preset_choice(PresetSection::singletrack)->SetStringSelection("Podcast");
    frame->preset_choice(PresetSection::batch)->SetStringSelection("Interview");
    frame->preset_choice(PresetSection::multitrack)->SetStringSelection("Round table");
    EXPECT_EQ(chosen_preset(frame->preset_choice(PresetSection::singletrack))->uuid, "u-pod");
    EXPECT_EQ(chosen_preset(frame->preset_choice(PresetSection::batch))->uuid, "u-int");
    EXPECT_EQ(chosen_preset(frame->preset_choice(PresetSection::multitrack))->uuid, "u-rt");

    // Podcast was deleted on the service; a new preset appeared.
    service.set_presets({preset_element("Interview", "u-int"), preset_element("Audiobook", "u-ab"),
                         preset_element("Round table", "u-rt", true)});
    // Pressed on the batch page, yet all three choices are refilled; the page decides which choice
    // receives the focus.
    press(frame->section(SectionKind::batch).shortcut_target('R'));

    EXPECT_EQ(items(frame->preset_choice(PresetSection::singletrack)),
              (std::vector<std::string>{MANUAL, "Audiobook", "Interview"}));
    // Podcast is gone from the new list, so this choice falls back to the manual entry, while the
    // other two keep presets that still exist.
    EXPECT_EQ(selected(frame->preset_choice(PresetSection::singletrack)), MANUAL);
    EXPECT_EQ(selected(frame->preset_choice(PresetSection::batch)), "Interview");
    EXPECT_EQ(selected(frame->preset_choice(PresetSection::multitrack)), "Round table");
    EXPECT_EQ(chosen_preset(frame->preset_choice(PresetSection::singletrack))->uuid, "");
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), frame->preset_choice(PresetSection::batch));
}

TEST_F(PresetListsTest, AFailedRefreshKeepsTheListsAndReportsWhy) {
    press(frame->section(SectionKind::singletrack).shortcut_target('R'));
    frame->preset_choice(PresetSection::singletrack)->SetStringSelection("Podcast");
    // The body is HTML instead of JSON, so the error text cannot come from an error_message field
    // as it does in the 401 test.
    service.script("GET", "presets.json",
                   Fault::raw(502, "<html><body>Bad gateway</body></html>", "text/html"));

    press(frame->section(SectionKind::singletrack).shortcut_target('R'));

    EXPECT_NE(frame->status_message(), LOADED_TWO_AND_ONE);
    EXPECT_EQ(frame->status_message().back(), '.');
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), frame->status_area().open_status_button());
    EXPECT_EQ(items(frame->preset_choice(PresetSection::singletrack)),
              (std::vector<std::string>{MANUAL, "Interview", "Podcast"}));
    EXPECT_EQ(selected(frame->preset_choice(PresetSection::singletrack)), "Podcast");
}

TEST_F(PresetListsTest, CancellingDuringTheRequestDropsTheResult) {
    service.script("GET", "presets.json", Fault::stall(600ms));
    // Runs inside the progress dialog's modal loop.
    frame->CallAfter([] {
        // The dialog is created inside the refresh and no pointer to it reaches the test, so it is
        // found by type among the open top-level windows.
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* dialog = dynamic_cast<ProgressDialog*>(window)) press(dialog->cancel_button());
        }
    });
    // This call does not return until the progress dialog is closed, so the cancelling step had to
    // be queued beforehand.
    press(frame->section(SectionKind::singletrack).shortcut_target('R'));
    EXPECT_EQ(frame->status_message(), "Operation cancelled safely.");
    expect_only_manual_entries();
    // The request did go out; what cancelling discards is its reply.
    EXPECT_EQ(service.requests().size(), 1u);
}

TEST_F(PresetListsTest, RefreshWithoutAKeyOpensOptionsAndAsksForOne) {
    frame->session().api_key.reset();
    std::string title;
    // The callback closes the options dialog with OK but enters no key, so the refresh still finds
    // none and stops before any request.
    prompts->dialog_answers.push_back([&](wxDialog& dialog) {
        title = dialog.GetTitle().utf8_string();
        return int(wxID_OK);
    });
    press(frame->section(SectionKind::singletrack).shortcut_target('R'));
    EXPECT_EQ(title, "Tarnwick options");
    EXPECT_EQ(frame->status_message(), "Save an Auphonic API key in Options first.");
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(PresetListsTest, ChoiceHelpDescribesTheSelectedEntryAndTheSectionsOutputOverride) {
    EXPECT_NE(context_description(frame->preset_choice(PresetSection::singletrack))
                  .find("Current choice: " + MANUAL + "."),
              std::string::npos);
    EXPECT_NE(context_description(frame->preset_choice(PresetSection::singletrack))
                  .find("No saved preset is selected."),
              std::string::npos);

    service.set_presets({{{"preset_name", "Transcribed"},
                          {"uuid", "u-tr"},
                          {"speech_recognition", {{"type", "whisper"}}},
                          {"output_files", {{{"format", "transcript"}, {"ending", "html"}}}}}});
    press(frame->section(SectionKind::singletrack).shortcut_target('R'));
    frame->preset_choice(PresetSection::singletrack)->SetStringSelection("Transcribed");
    frame->preset_choice(PresetSection::batch)->SetStringSelection("Transcribed");
    // Output is set on the singletrack page alone. The batch choice has the same preset selected,
    // so the override sentence missing there shows that each section looks at its own settings.
    frame->singletrack().set_output(nlohmann::json{{"format", "mp3"}, {"bitrate", 128}});

    const std::string single = context_description(frame->preset_choice(PresetSection::singletrack));
    EXPECT_EQ(single.rfind("Current choice: Transcribed.", 0), 0u) << single;
    EXPECT_NE(single.find("HTML transcript"), std::string::npos);
    const std::string override_sentence = "Your current Output settings replace the preset's saved files";
    EXPECT_NE(single.find(override_sentence), std::string::npos);
    EXPECT_EQ(context_description(frame->preset_choice(PresetSection::batch)).find(override_sentence),
              std::string::npos);

    // A cleared selection is a different state from the manual entry: the help says "No
    // selection." instead of "No saved preset is selected."
    frame->preset_choice(PresetSection::singletrack)->SetSelection(wxNOT_FOUND);
    EXPECT_NE(context_description(frame->preset_choice(PresetSection::singletrack))
                  .find("Current choice: No selection."),
              std::string::npos);
    EXPECT_NE(context_description(frame->preset_choice(PresetSection::singletrack))
                  .find("Presets are not loaded yet."),
              std::string::npos);
}

}  // namespace
}  // namespace tarnwick
