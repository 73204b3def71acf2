// The shared status and outputs area against a host of the test's own: what
// a finished production shows, the refusals of Download and the production
// report, and the letters the area answers.
#include "sections/status_area.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/gui_test_support.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using nlohmann::json;

// Returns all rows at once, so a failed comparison prints the whole list and not just the first
// differing row.
std::vector<std::string> lines_of(const wxListBox* list) {
    std::vector<std::string> lines;
    for (unsigned i = 0; i < list->GetCount(); ++i) lines.push_back(list->GetString(i).utf8_string());
    return lines;
}

// Members are destroyed in reverse order, so the area goes before the host it was built with. Its
// callback captures the fixture, which is another reason why the area must not outlive it.
class StatusAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.session().output_folder = folder.path() / "outputs";
        panel = new wxPanel(host.frame());
        // The callback plays the part of the open section: it counts each request for a report and
        // answers whether the section showed one itself.
        area = std::make_unique<StatusArea>(panel, host, [this] {
            ++section_reports;
            return section_shows_report;
        });
        panel->SetSizer(area->sizer());
        host.frame()->Layout();
        testing::pump_events();
    }

    // Two outputs make the order of the rows and the choice of the first one visible. Each call
    // builds an equal value, so a test can pass one to the area and compare with another.
    static json finished() {
        return {{"uuid", "prod-1"},
                {"status", 3},
                {"output_files",
                 {{{"filename", "show.mp3"}, {"size_string", "2 MB"}, {"download_url", "https://h/1"}},
                  {{"filename", "show.flac"}, {"size_string", "9 MB"}, {"download_url", "https://h/2"}}}}};
    }

    testing::RecordingHost host;
    testing::TempDir folder;
    wxPanel* panel = nullptr;
    std::unique_ptr<StatusArea> area;
    int section_reports = 0;
    bool section_shows_report = false;
};

TEST_F(StatusAreaTest, AFinishedProductionIsListedAndBecomesTheCurrentOne) {
    area->show_production(finished());

    const Session& session = host.session();
    EXPECT_EQ(session.current_production, finished());
    EXPECT_EQ(session.outputs_production_uuid, "prod-1");
    ASSERT_EQ(session.outputs.size(), 2u);
    // Each row joins the file name and the size text with "; ", in the order of `output_files`.
    EXPECT_EQ(lines_of(area->outputs_list()),
              (std::vector<std::string>{"show.mp3; 2 MB", "show.flac; 9 MB"}));
    // The first row is selected at once, so Download has a target without a further step by the
    // user.
    EXPECT_EQ(area->outputs_list()->GetSelection(), 0);
    EXPECT_TRUE(area->download_button()->IsEnabled());
    // The status goes through the host, which shows it in this area.
    EXPECT_FALSE(host.status_message().empty());
    EXPECT_NE(host.status_message(), "Ready.");

    // An emptied list still holds one row, the hint, so its row count cannot tell whether there
    // are outputs.
    area->clear_outputs();
    EXPECT_EQ(
        lines_of(area->outputs_list()),
        (std::vector<std::string>{"No outputs loaded. Complete a production or load one from History."}));
    EXPECT_FALSE(area->download_button()->IsEnabled());
}

TEST_F(StatusAreaTest, TheStatusLineShowsAndKeepsTheMessage) {
    EXPECT_EQ(area->status_message(), "Ready.");
    area->set_status("Batch finished.", false, false);
    EXPECT_EQ(area->status_message(), "Batch finished.");
    EXPECT_EQ(area->status_line()->GetLabelText().utf8_string(), "Batch finished.");
}

TEST_F(StatusAreaTest, DownloadRefusesWithoutAnOutputOrOverAnExistingFile) {
    // Nothing is listed yet, and no chooser answer is queued: the refusal has to come before a
    // destination is asked for.
    area->on_download();
    EXPECT_EQ(host.status_message(), "Select a downloadable output first.");
    EXPECT_TRUE(host.status_focused);

    area->show_production(finished());
    const std::filesystem::path taken = folder.path() / "taken.mp3";
    std::ofstream(taken) << "already here";
    host.prompts_.path_answers.push_back(taken);
    area->on_download();
    EXPECT_EQ(
        host.status_message(),
        "That destination already exists. Choose a new file name; existing files are never overwritten.");
    // Reading the file back shows that the refusal came before the destination was opened for
    // writing, which would have emptied it.
    std::ifstream kept(taken);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "already here");

    // A chooser closed without a choice does nothing.
    host.prompts_.path_answers.push_back(std::nullopt);
    const std::string before = host.status_message();
    area->on_download();
    EXPECT_EQ(host.status_message(), before);

    // Covers all three attempts above: none got as far as asking the host for a client or starting
    // a run.
    EXPECT_EQ(host.clients_made, 0);
    EXPECT_TRUE(host.short_runs.empty());
}

TEST_F(StatusAreaTest, DownloadWithoutAKeyIsRefusedByTheHost) {
    area->show_production(finished());
    host.prompts_.path_answers.push_back(folder.path() / "new.mp3");
    area->on_download();
    // The count is 1 although no client came of it: the area asks the host, and the host turns it
    // down for want of a key. With a usable destination already chosen, the key is the only thing
    // lacking.
    EXPECT_EQ(host.clients_made, 1);
    EXPECT_EQ(host.status_message(), "Save an Auphonic API key in Options first.");
    EXPECT_TRUE(host.short_runs.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "new.mp3"));
}

TEST_F(StatusAreaTest, TheProductionReportIsTheSectionsOrTheCurrentProductions) {
    section_shows_report = true;
    // The section answers true, so the area has nothing more to do and the status stays at its
    // initial text.
    area->on_production_report();
    EXPECT_EQ(section_reports, 1);
    EXPECT_EQ(host.status_message(), "Ready.");

    section_shows_report = false;
    // The section is asked again and answers false, so the area turns to the current production.
    // There is none in this session, which leads to the refusal.
    area->on_production_report();
    EXPECT_EQ(section_reports, 2);
    EXPECT_EQ(host.status_message(), "Process a recording or select a production in History first.");
    EXPECT_TRUE(host.status_focused);
}

TEST_F(StatusAreaTest, EachLetterOfTheAreaReachesItsControl) {
    // The last two rows expect null: 'B' does not belong to this area, and 'd' shows that letters
    // match in upper case only.
    const struct {
        char letter;
        wxWindow* target;
    } cases[] = {{'D', area->download_button()},
                 {'J', area->production_report_button()},
                 {'U', area->open_folder_button()},
                 {'E', area->open_status_button()},
                 {'B', nullptr},
                 {'d', nullptr}};
    for (const auto& row : cases) EXPECT_EQ(area->shortcut_target(row.letter), row.target) << row.letter;
}

}  // namespace
}  // namespace tarnwick
