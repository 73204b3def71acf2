// The sections on their own: each page built against a small host of the
// test's own, without a main window, and the main window's answer to an Alt
// letter in each section.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <fstream>
#include <map>
#include <memory>

#include "app/data/preferences.h"
#include "app/data_test_support.h"
#include "app/main_frame.h"
#include "sections/batch_page.h"
#include "sections/history_page.h"
#include "sections/multitrack_page.h"
#include "sections/section_host.h"
#include "sections/session.h"
#include "sections/singletrack_page.h"
#include "service/auphonic_error.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;

// Records what a section asks of its window; has no service.
class RecordingHost : public SectionHost {
public:
    RecordingHost() : frame_(new wxFrame(nullptr, wxID_ANY, "Host")) { frame_->Show(); }
    ~RecordingHost() {
        frame_->Destroy();
        testing::pump_events(20ms);
    }

    wxWindow& window() override { return *frame_; }
    Session& session() override { return session_; }
    Prompts& prompts() override { return prompts_; }
    void set_status(const std::string& message, bool focus, bool) override {
        status_ = message;
        status_focused = focus;
    }
    const std::string& status_message() const override { return status_; }
    std::shared_ptr<AuphonicClient> client() override {
        throw AuphonicError("Save an Auphonic API key in Options first.");
    }
    std::optional<std::any> run_short(const std::string& title, Worker,
                                      const std::function<void(const std::any&)>&, bool) override {
        short_runs.push_back(title);
        return std::nullopt;
    }
    void production_complete(const nlohmann::json& record) override { completed.push_back(record); }
    void load_all_presets(PresetTarget target, const std::optional<std::string>&, bool startup) override {
        loads.push_back({target, startup});
    }
    PresetChoice* preset_choice(PresetSection) override { return nullptr; }

    wxFrame* frame() const { return frame_; }

    testing::ScriptedPrompts prompts_;
    bool status_focused = false;
    std::vector<std::string> short_runs;
    std::vector<nlohmann::json> completed;
    std::vector<std::pair<PresetTarget, bool>> loads;

private:
    wxFrame* frame_;
    Session session_;
    std::string status_ = "Ready.";
};

class SectionTest : public ::testing::Test {
protected:
    testing::TempDataLocations data;
    RecordingHost host;
};

std::string accessible_name(const wxWindow* control) {
    return control ? control->GetName().utf8_string() : "(none)";
}

// The accessible name of every letter's target; a letter not listed reaches nothing.
void expect_targets(const Section& page, const std::map<char, std::string>& expected) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        SCOPED_TRACE(std::string("Alt+") + letter);
        const auto wanted = expected.find(letter);
        EXPECT_EQ(accessible_name(page.shortcut_target(letter)),
                  wanted == expected.end() ? "(none)" : wanted->second);
    }
}

TEST_F(SectionTest, EachSectionAnswersItsOwnAltLettersAndLeavesTheSharedOnesToTheHost) {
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
    EXPECT_EQ(singletrack->shortcut_target('P'), singletrack->preset_choice());
    // Every target is the page's own control.
    for (char letter : std::string("PNKBTLSFAGRI"))
        EXPECT_EQ(singletrack->shortcut_target(letter)->GetParent(), singletrack);

    expect_targets(*new BatchPage(host.frame(), host),
                   {{'P', "Select a preset"}, {'N', "Batch preset actions"}, {'R', "Refresh batch presets"}});
    expect_targets(
        *new MultitrackPage(host.frame(), host),
        {{'P', "Select a preset"}, {'N', "Multitrack preset actions"}, {'R', "Refresh multitrack presets"}});
    expect_targets(*new HistoryPage(host.frame(), host, true), {});
    EXPECT_EQ(singletrack->kind(), SectionKind::singletrack);
}

TEST_F(SectionTest, RefreshAsksTheHostToLoadPresetsForItsOwnSection) {
    std::vector<Section*> pages = {new SingletrackPage(host.frame(), host), new BatchPage(host.frame(), host),
                                   new MultitrackPage(host.frame(), host)};
    for (Section* page : pages) {
        wxWindow* refresh = page->shortcut_target('R');
        wxCommandEvent click(wxEVT_BUTTON, refresh->GetId());
        click.SetEventObject(refresh);
        refresh->ProcessWindowEvent(click);
    }
    const std::vector<std::pair<PresetTarget, bool>> expected = {{PresetSection::singletrack, false},
                                                                 {PresetSection::batch, false},
                                                                 {PresetSection::multitrack, false}};
    EXPECT_EQ(host.loads, expected);
}

TEST_F(SectionTest, SingletrackWorksThroughItsHostAlone) {
    auto* page = new SingletrackPage(host.frame(), host);
    const auto folder = data.locations.home_folder / "Recordings";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "talk.wav") << "RIFF";
    host.prompts_.path_answers.push_back(folder / "talk.wav");

    page->on_choose_single();
    EXPECT_EQ(host.prompts_.asked.back().title, "Choose audio or video file");
    EXPECT_EQ(host.status_message(), "Selected talk.wav.");
    EXPECT_EQ(host.session().input_folder, folder);
    EXPECT_EQ(page->choices().recording, folder / "talk.wav");
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(page->shortcut_target('T'))->GetValue(), "talk");

    // Confirmed, but without a key the host's client refuses: nothing runs.
    host.prompts_.message_answers.push_back(Prompts::Answer::yes);
    page->on_start_single();
    EXPECT_EQ(host.status_message(), "Save an Auphonic API key in Options first.");
    EXPECT_TRUE(host.status_focused);
    EXPECT_TRUE(host.short_runs.empty());
    EXPECT_TRUE(host.completed.empty());
}

// The main window's Alt letter answer: the showing section first, then the shared area.
class MainFrameShortcutTest : public ::testing::Test {
protected:
    testing::TempDataLocations data;
    MainFrame* frame = nullptr;
    void SetUp() override {
        frame = new MainFrame(false, std::make_unique<testing::ScriptedPrompts>());
        frame->Show();
        testing::pump_events();
    }
    void TearDown() override {
        frame->Destroy();
        testing::pump_events(20ms);
    }
};

TEST_F(MainFrameShortcutTest, LettersReachTheShowingSectionOrTheSharedArea) {
    for (SectionKind kind :
         {SectionKind::singletrack, SectionKind::batch, SectionKind::multitrack, SectionKind::history}) {
        SCOPED_TRACE(section_caption(kind));
        frame->notebook->SetSelection(int(kind));
        const Section& page = frame->section(kind);
        EXPECT_EQ(frame->notebook->GetPage(std::size_t(kind)), &page);
        EXPECT_EQ(frame->notebook->GetPageText(std::size_t(kind)).utf8_string(), section_caption(kind));
        EXPECT_EQ(frame->shortcut_target('R'), page.shortcut_target('R'));
        EXPECT_EQ(frame->shortcut_target('D'), frame->download_button);
        EXPECT_EQ(frame->shortcut_target('J'), frame->production_report_button);
        EXPECT_EQ(frame->shortcut_target('U'), frame->open_output_folder);
        EXPECT_EQ(frame->shortcut_target('E'), frame->open_status);
        EXPECT_EQ(frame->shortcut_target('Y'), nullptr);
    }
    frame->notebook->SetSelection(0);
    EXPECT_EQ(frame->shortcut_target('G'), frame->singletrack().shortcut_target('G'));
    EXPECT_NE(frame->shortcut_target('G'), nullptr);
}

}  // namespace
}  // namespace tarnwick
