// The Multitrack page against the local test service. With a host of the
// test's own: adding and removing tracks, the checks before a start and the
// selected count said where the keyboard focus rests. In the main window: the
// tracks' settings and the production that mixes every listed track.
#include "sections/multitrack_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <fstream>

#include "dialogs/dialog_test_support.h"
#include "dialogs/processing_dialog.h"
#include "dialogs/track_settings_dialog.h"
#include "support/frame_with_service.h"
#include "support/gui_test_support.h"
#include "support/host_with_service.h"
#include "ui/readable_list.h"

namespace tarnwick {
namespace {

using json = nlohmann::json;
using testing::choose;
using ::testing::ElementsAre;
using testing::Fault;
using testing::queue_opening;
using namespace std::chrono_literals;

// The text a screen reader reads for the cell at `row` of `list`.
std::string readable_cell(ReadableList& list, int row) {
    AtkObject* table = gtk_widget_get_accessible(list.GtkGetTreeView());
    if (!ATK_IS_TABLE(table)) return "(no table)";
    AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), row, 0);
    if (cell == nullptr) return "(no cell)";
    const char* name = atk_object_get_name(cell);
    std::string text = name ? name : "";
    g_object_unref(cell);
    return text;
}

// What the tests do on the Multitrack page, over either fixture: `Fixture`
// gives `data`, `service` and `prompts`, the derived test gives `page()`.
template <class Fixture>
class MultitrackFixture : public Fixture {
protected:
    std::filesystem::path recordings = this->data.locations.home_folder / "Recordings";

    void SetUp() override {
        Fixture::SetUp();
        std::filesystem::create_directories(recordings);
    }

    virtual MultitrackPage& page() = 0;
    ReadableList& list() { return *page().track_list(); }

    // Adds the files `names` (made in `folder`) through the page's file dialog.
    void add(const std::vector<std::string>& names, const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        std::vector<std::filesystem::path> paths;
        for (const auto& name : names) {
            paths.push_back(folder / name);
            std::ofstream(paths.back(), std::ios::binary) << std::string(4096, char('a' + paths.size()));
        }
        this->prompts->paths_answers.push_back(paths);
        page().on_add_tracks();
    }
    void add(const std::vector<std::string>& names) { add(names, recordings); }

    std::vector<std::string> identifiers() {
        std::vector<std::string> found;
        for (const Track& track : page().choices().tracks) found.push_back(track.identifier);
        return found;
    }

    void select(std::initializer_list<long> rows) {
        list().UnselectAll();
        for (long row : rows) list().Select(list().RowToItem(int(row)));
    }

    std::vector<testing::RecordedRequest> requests_to(const std::string& method, const std::string& ending) {
        std::vector<testing::RecordedRequest> found;
        for (const auto& request : this->service.requests()) {
            if (request.method == method && request.path.ends_with(ending)) found.push_back(request);
        }
        return found;
    }
};

// The page on its own, in front of a host of the test's own that holds a key
// for the local test service.
class MultitrackPageTest : public MultitrackFixture<testing::HostWithServiceTest> {
protected:
    void SetUp() override {
        MultitrackFixture::SetUp();
        make_page();
    }
    // A new page in place of the one shown.
    void make_page() {
        if (page_) page_->Destroy();
        page_ = new MultitrackPage(host.frame(), host);
        host.frame()->Layout();
        host.frame()->Raise();
        testing::pump_events();
    }
    MultitrackPage& page() override { return *page_; }

    MultitrackPage* page_ = nullptr;
};

// Productions run from the page in the main window, whose shared area takes
// the focus after a failure.
class MultitrackProductionTest : public MultitrackFixture<testing::FrameWithServiceTest> {
protected:
    void SetUp() override {
        MultitrackFixture::SetUp();
        frame->session().api_key = "test-key";
        frame->session().poll_wait_step = 5ms;
        frame->notebook()->SetSelection(int(SectionKind::multitrack));
        testing::pump_events();
    }
    MultitrackPage& page() override {
        return dynamic_cast<MultitrackPage&>(frame->section(SectionKind::multitrack));
    }
};

TEST_F(MultitrackPageTest, AddedTracksGetFreeIdentifiersAndARowEach) {
    add({"voice.wav", "voice.wav"});
    EXPECT_EQ(host.status_message(), "2 tracks are ready.");
    EXPECT_EQ(prompts->asked.back().title, "Add audio tracks");
    EXPECT_EQ(wxWindow::FindFocus(), &list());
    add({"voice.wav"}, recordings / "other");
    EXPECT_THAT(identifiers(), ElementsAre("voice", "voice 2", "voice 3"));
    ASSERT_EQ(list().row_count(), 3u);
    EXPECT_EQ(list().GetTextValue(1, 0).utf8_string(),
              "voice 2; preset role; preset compression; preset gain; preset processing; voice.wav");
    EXPECT_EQ(readable_cell(list(), 2),
              "voice 3; preset role; preset compression; preset gain; preset processing; voice.wav");
    EXPECT_TRUE(list().selected_rows().empty());
    // The chooser opens next time where the first chosen file was.
    EXPECT_EQ(host.session().input_folder, recordings / "other");

    select({0, 2});
    page().on_remove_tracks();
    EXPECT_EQ(host.status_message(), "Removed 2 tracks.");
    EXPECT_THAT(identifiers(), ElementsAre("voice 2"));
    // Freed identifiers are given again; the remaining one is kept.
    add({"voice.wav", "voice.wav"});
    EXPECT_THAT(identifiers(), ElementsAre("voice 2", "voice", "voice 3"));

    // Cancelling the chooser changes nothing.
    prompts->paths_answers.push_back(std::nullopt);
    page().on_add_tracks();
    EXPECT_EQ(page().choices().tracks.size(), 3u);
}

TEST_F(MultitrackPageTest, ActionsOnSelectedTracksAskForASelectionFirst) {
    add({"a.wav", "b.wav"});
    struct Case {
        void (MultitrackPage::*action)();
        std::string message;
    };
    const Case cases[] = {
        {&MultitrackPage::on_remove_tracks, "Select one or more tracks with Control+Space first."},
        {&MultitrackPage::on_mix_settings, "Select one or more tracks with Control+Space first."},
        {&MultitrackPage::on_track_processing,
         "Select one or more tracks with Control+Space before changing processing settings."},
    };
    for (const Case& c : cases) {
        host.set_status("", false, false);
        (page().*c.action)();
        EXPECT_EQ(host.status_message(), c.message);
        testing::pump_events(50ms);
        EXPECT_EQ(wxWindow::FindFocus(), &list()) << c.message;
    }
    EXPECT_EQ(page().choices().tracks.size(), 2u);
    EXPECT_EQ(prompts->asked.size(), 1u) << "no dialog opened";
}

TEST_F(MultitrackPageTest, StartChecksTitleAndTrackCountAndHonoursADecline) {
    struct Case {
        std::string title;
        std::vector<std::string> files;
        std::optional<Prompts::Answer> confirmation;
        std::string message;
        char focused;  // Alt letter of the control that ends with the focus; 0: none checked
    };
    const Case cases[] = {
        {"   ", {"a.wav", "b.wav"}, std::nullopt, "Enter a multitrack production title.", 'T'},
        {"Show", {"a.wav"}, std::nullopt, "Add at least two tracks.", 'B'},
        {"Show", {}, std::nullopt, "Add at least two tracks.", 'B'},
        {"Show", {"a.wav", "b.wav"}, Prompts::Answer::no, "Upload cancelled before any file was sent.", 0},
    };
    for (const Case& c : cases) {
        make_page();
        if (!c.files.empty()) add(c.files);
        page().title_field()->ChangeValue(c.title);
        if (c.confirmation) prompts->message_answers.push_back(*c.confirmation);
        page().on_start_multi();
        EXPECT_EQ(host.status_message(), c.message);
        if (c.focused) {
            testing::pump_events(50ms);
            EXPECT_EQ(wxWindow::FindFocus(), page().shortcut_target(c.focused)) << c.message;
        }
    }
    EXPECT_TRUE(requests_to("POST", "productions.json").empty());
    // Without a main window nothing would reach the service anyway: the page
    // must not have asked for a client or a run.
    EXPECT_EQ(host.clients_made, 0);
    EXPECT_TRUE(host.short_runs.empty());
    EXPECT_EQ(prompts->asked.back().text,
              "The app will upload all 2 tracks and any programme information or cover artwork you "
              "selected to Auphonic for online processing. Auphonic account credits may apply. Continue?");
}

TEST_F(MultitrackProductionTest, EveryListedTrackTakesPartWithItsOwnSettings) {
    add({"host.wav", "music.wav"});
    select({0});
    queue_opening<TrackSettingsDialog>(*prompts, [](TrackSettingsDialog& shown) {
        choose(shown.role_choice, "Foreground");
        choose(shown.gain_choice, "-6 dB");
    });
    page().on_mix_settings();
    EXPECT_EQ(frame->status_message(), "Applied mix settings to 1 track.");
    // The edited row stays selected and focused after the dialog.
    EXPECT_EQ(list().selected_rows(), (std::vector<long>{0}));
    EXPECT_EQ(list().focused_row(), 0);
    select({1});
    queue_opening<ProcessingDialog>(*prompts, [](ProcessingDialog& shown) {
        choose(shown.choice(ProcessingField::COMPRESSOR), "Medium compression");
    });
    page().on_track_processing();
    EXPECT_EQ(list().GetTextValue(1, 0).utf8_string(),
              "music; preset role; medium; preset gain; 2 custom processing settings; music.wav");
    EXPECT_EQ(list().selected_rows(), (std::vector<long>{1}));
    EXPECT_EQ(list().focused_row(), 1);
    // Nothing selected: the start still uses every track.
    list().UnselectAll();
    page().title_field()->ChangeValue("  Morning show  ");
    prompts->message_answers.push_back(Prompts::Answer::yes);

    page().on_start_multi();

    const auto created = requests_to("POST", "productions.json");
    ASSERT_EQ(created.size(), 1u);
    const json body = json::parse(created[0].body);
    EXPECT_EQ(body["metadata"]["title"], "Morning show");
    EXPECT_FALSE(body.contains("preset"));
    EXPECT_EQ(body["is_multitrack"], true);
    const json& inputs = body["multi_input_files"];
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0]["id"], "host");
    EXPECT_EQ(inputs[0]["type"], "multitrack");
    EXPECT_EQ(inputs[0]["algorithms"]["backforeground"], "foreground");
    EXPECT_EQ(inputs[0]["algorithms"]["gain"], -6);
    EXPECT_EQ(inputs[1]["id"], "music");
    EXPECT_EQ(inputs[1]["algorithms"], (json{{"compressor", "medium"}, {"leveler", true}}));

    const auto uploads = requests_to("POST", "upload.json");
    ASSERT_EQ(uploads.size(), 1u);
    std::vector<std::string> parts;
    for (const auto& part : uploads[0].parts) parts.push_back(part.name + "=" + part.filename);
    EXPECT_THAT(parts, ElementsAre("host=host.wav", "music=music.wav"));
    ASSERT_TRUE(frame->session().current_production);
    EXPECT_EQ(page().choices().tracks.size(), 2u) << "a production keeps the tracks";
}

TEST_F(MultitrackProductionTest, AMissingTrackFileFailsTheUploadAfterCreation) {
    add({"host.wav", "guest.wav"});
    std::filesystem::remove(recordings / "guest.wav");
    page().title_field()->ChangeValue("Interview");
    prompts->message_answers.push_back(Prompts::Answer::yes);

    page().on_start_multi();

    EXPECT_EQ(requests_to("POST", "productions.json").size(), 1u);
    EXPECT_THAT(frame->status_message(), ::testing::HasSubstr("guest.wav"));
    EXPECT_FALSE(frame->session().current_production);
    testing::pump_events(50ms);
    EXPECT_EQ(wxWindow::FindFocus(), static_cast<wxWindow*>(frame->status_area().open_status_button()));
}

TEST_F(MultitrackPageTest, OnlyAChangedSelectedCountIsReportedWhereTheFocusRests) {
    add({"host.wav", "guest.wav", "music.wav"});
    list().SetFocus();
    testing::pump_events(50ms);
    wxUIActionSimulator keys;
    // Down selects as it moves: the first row makes one selected.
    keys.Char(WXK_DOWN);
    ASSERT_TRUE(testing::pump_events_until([&] { return host.status_message() == "1 track selected."; }, 2s))
        << host.status_message();
    // Moving on keeps one selected: the screen reader reads the row, the
    // program says nothing.
    host.set_status("Nothing new.", false, false);
    keys.Char(WXK_DOWN);
    testing::pump_events(700ms);
    EXPECT_EQ(list().focused_row(), 1);
    EXPECT_EQ(host.status_message(), "Nothing new.");
    // Control+Down moves without selecting, Control+Space adds the row.
    keys.Char(WXK_DOWN, wxMOD_CONTROL);
    keys.Char(' ', wxMOD_CONTROL);
    ASSERT_TRUE(testing::pump_events_until([&] { return host.status_message() == "2 tracks selected."; }, 2s))
        << host.status_message();
    EXPECT_EQ(list().selected_rows(), (std::vector<long>{1, 2}));
    EXPECT_EQ(list().focused_row(), 2);
}

}  // namespace
}  // namespace tarnwick
