// The History page in a main window against the local test service: its
// list, the files and reports of the selected production, its deletion.
#include "sections/history_page.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "reports/production_files_dialog.h"
#include "support/files.h"
#include "support/frame_with_service.h"
#include "ui/progress_dialog.h"
#include "ui/readable_list.h"
#include "ui/reading_dialog.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::FakeAuphonic;
using testing::read_file;

// Each test starts from the same place: a main window on its History section, with a key in the
// session. Most tests then queue productions on `service`, call load(), and queue answers on
// `prompts` before they call a page handler.
class HistoryTest : public testing::FrameWithServiceTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, because the lines below already use `frame`.
        FrameWithServiceTest::SetUp();
        frame->session().api_key = "test-key";
        frame->notebook()->SetSelection(int(SectionKind::history));
        testing::pump_events();
    }

    HistoryPage& history() { return frame->history(); }

    // Productions "P0" (oldest) to "P{count-1}", each with one small file.
    std::vector<std::string> add_productions(int count) {
        // The result is in creation order, so uuids[i] belongs to "Pi", while the list shows the
        // newest first. With three productions uuids[2] is row 0 and uuids[0] is row 2; the
        // deletion tests depend on this reversal.
        std::vector<std::string> uuids;
        for (int i = 0; i < count; ++i) {
            uuids.push_back(service.add_done_production("P" + std::to_string(i), "p.mp3", 64));
        }
        return uuids;
    }

    std::string cell(std::size_t row, unsigned column) {
        return history().list()->GetTextValue(unsigned(row), column).utf8_string();
    }

    std::optional<long> selected_row() {
        // front() on an empty vector is undefined, so an empty selection becomes nullopt.
        // Comparing that with a row number then fails the expectation instead of crashing the
        // test.
        const auto rows = history().list()->selected_rows();
        if (rows.empty()) return std::nullopt;
        return rows.front();
    }

    void load() {
        // false loads the list afresh from the newest production; true, used further down, adds
        // the next older page. Events are pumped afterwards so that the focus has settled before a
        // test looks at it.
        history().on_history(false);
        testing::pump_events();
    }
};

TEST_F(HistoryTest, LoadsTheNewestHundredAndThenOlderOnesKeepingTheSelection) {
    add_productions(150);
    load();

    // This has to be an ASSERT: the checks below read cells up to row 99, which must exist.
    ASSERT_EQ(history().list()->row_count(), 100u);
    EXPECT_EQ(cell(0, 0), "P149");
    EXPECT_EQ(cell(0, 1), "Singletrack");
    EXPECT_EQ(cell(0, 2), "Done");
    // Newest first, row r shows P(149 - r), so the last row of the first page is 149 - 99 = P50.
    EXPECT_EQ(cell(99, 0), "P50");
    EXPECT_TRUE(history().loaded());
    // The offset equals the number of rows loaded so far and is where the next older page begins:
    // 100 here, 150 after the second page.
    EXPECT_EQ(history().offset(), 100u);
    EXPECT_TRUE(history().load_older_button()->IsEnabled());
    EXPECT_EQ(selected_row(), 0);
    EXPECT_EQ(frame->status_message(),
              "Loaded 100 previous productions. Press Enter to open their files, or Delete to remove the "
              "selected production.");
    EXPECT_EQ(wxWindow::FindFocus(), history().list());

    // Row 7 is P142. Older productions are added below the existing rows, so the same row number
    // must still be selected afterwards.
    history().list()->select_only(7);
    // Forgets the first load, so that the request count below covers the older page alone.
    service.clear_requests();
    history().on_history(true);
    testing::pump_events();
    ASSERT_EQ(history().list()->row_count(), 150u);
    EXPECT_EQ(cell(149, 0), "P0");
    EXPECT_EQ(history().offset(), 150u);
    // The second page brought 50 productions although up to 100 were asked for, which leaves
    // nothing older to load.
    EXPECT_FALSE(history().load_older_button()->IsEnabled());
    EXPECT_EQ(selected_row(), 7);
    // rfind with position 0 can match at the start alone, so comparing it with 0 is a test for a
    // prefix.
    EXPECT_EQ(frame->status_message().rfind("Loaded 150 previous productions.", 0), 0u);
    ASSERT_EQ(service.requests().size(), 1u);
    EXPECT_NE(service.requests()[0].target.find("limit=100&offset=100"), std::string::npos);

    // Refresh keeps a selection that is still among the newest, else row 0.
    history().list()->select_only(3);
    // A refresh goes back to one page of 100 rows. Row 3 is P146, which is among them, so its
    // selection survives.
    load();
    EXPECT_EQ(history().list()->row_count(), 100u);
    EXPECT_EQ(selected_row(), 3);
    history().on_history(true);
    testing::pump_events();
    // Row 120 is P29, outside the newest hundred (P149 to P50), so the refresh cannot keep it. The
    // ASSERT on the next line makes sure the selection really was there before it is lost.
    history().list()->select_only(120);
    ASSERT_EQ(selected_row(), 120);
    load();
    EXPECT_EQ(selected_row(), 0);
}

TEST_F(HistoryTest, AFailedLoadLeavesTheListAsItWas) {
    add_productions(2);
    load();
    // The fault is scripted after the first load, so that load succeeds and there is a list to
    // preserve.
    service.script("GET", "productions.json", testing::Fault::reply(500, {{"error_message", "Broken."}}));
    // Row 1 rather than row 0: a fresh load selects the first row by default, so a list that had
    // been rebuilt would show up in the check below.
    history().list()->select_only(1);
    history().on_history(false);
    testing::pump_events();
    EXPECT_EQ(history().list()->row_count(), 2u);
    EXPECT_EQ(selected_row(), 1);
    EXPECT_NE(frame->status_message().find("Broken."), std::string::npos) << frame->status_message();
    EXPECT_EQ(wxWindow::FindFocus(), frame->status_area().open_status_button());
}

TEST_F(HistoryTest, TheFirstVisitLoadsTheList) {
    add_productions(3);
    // SetUp already went to History, so the test leaves it first; otherwise selecting it again
    // would not be a change of page. Automatic loading is switched on in between, so that the
    // return counts as the first visit.
    frame->notebook()->SetSelection(0);
    history().set_auto_load(true);
    frame->notebook()->SetSelection(int(SectionKind::history));
    // The result of the wait is not checked here. If the list does not load in time, the row count
    // on the next line fails.
    testing::pump_events_until([&] { return history().loaded(); });
    EXPECT_EQ(history().list()->row_count(), 3u);
}

TEST_F(HistoryTest, ActionsWithoutASelectionSaySoAndFocusTheList) {
    add_productions(2);
    load();
    // Loading selects the first row, so the selection has to be removed before the actions can
    // find none.
    history().list()->UnselectAll();
    service.clear_requests();
    for (auto action : {&HistoryPage::on_history_outputs, &HistoryPage::on_history_download,
                        &HistoryPage::on_history_delete, &HistoryPage::on_production_report}) {
        // Overwrites the message of the previous round; without this, an action that said nothing
        // would pass on the text left by the one before it.
        frame->set_status("Ready.");
        (history().*action)();
        EXPECT_EQ(frame->status_message(), "Select one production in History first.");
        testing::pump_events();
        EXPECT_EQ(wxWindow::FindFocus(), history().list());
    }
    // Checked after all four actions: none of them may have reached the service or opened a dialog
    // before noticing that no row was selected.
    EXPECT_TRUE(service.requests().empty());
    EXPECT_TRUE(prompts->asked.empty());
}

TEST_F(HistoryTest, OpeningFilesShowsTheFilesDialogOrTheReport) {
    service.add_production_with_files("Two files", {"a.mp3", "b.flac"});
    const std::string bare = service.add_done_production("No files", "x.mp3", 10);
    json record = service.production(bare);
    // The file stays in the record but loses its address, so this production has an output and
    // nothing to download. That is the case in which the report opens instead of the files dialog.
    record["output_files"][0].erase("download_url");
    service.set_production(bare, record);
    load();

    std::vector<std::string> entries;
    bool all_shown = false;
    // The answer is queued before the handler is called because it runs while the dialog is open,
    // inside on_history_outputs(). What it finds is copied into the variables above, since the
    // dialog should not be used after the call.
    prompts->dialog_answers.push_back([&](wxDialog& dialog) {
        // A cast to a reference throws std::bad_cast if another kind of dialog is shown, so a
        // wrong dialog cannot pass unnoticed.
        auto& files = dynamic_cast<ProductionFilesDialog&>(dialog);
        for (const auto& entry : files.file_list()->GetStrings()) entries.push_back(entry.utf8_string());
        all_shown = files.download_all_button()->IsShown();
        // The tree table cannot reach this dialog (it needs the service), so
        // its accessible names are checked here.
        std::vector<std::string> names;
        for (wxWindow* control :
             {static_cast<wxWindow*>(files.file_list()), static_cast<wxWindow*>(files.download_button()),
              static_cast<wxWindow*>(files.download_all_button()),
              static_cast<wxWindow*>(files.status_field()), files.FindWindow(wxID_CANCEL)}) {
            // FindWindow gives null if the dialog has no control with the cancel id. The
            // placeholder turns that into a readable mismatch instead of a crash.
            names.push_back(control ? control->GetName().utf8_string() : "(missing)");
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Production files", "Download selected file",
                                                   "Download all production files", "File download status",
                                                   "Close production files"}));
        EXPECT_TRUE(files.GetName().IsEmpty());
        EXPECT_EQ(wxWindow::FindFocus(), files.file_list());
        return int(wxID_CANCEL);
    });
    // "Two files" was added first, so it is the older of the two and sits in row 1; "No files" is
    // row 0.
    history().list()->select_only(1);
    history().on_history_outputs();
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].title, "Files for Two files");
    EXPECT_EQ(entries, (std::vector<std::string>{"a.mp3; 100 bytes", "b.flac; 200 bytes"}));
    EXPECT_TRUE(all_shown);
    // The production became the current one, with its outputs listed.
    EXPECT_EQ(frame->status_area().outputs_list()->GetCount(), 2u);
    // The session holds the production and the owner of the listed outputs separately. They must
    // name the same production, or the outputs area would show files that belong to another one.
    EXPECT_EQ(frame->session().current_production->value("uuid", ""),
              frame->session().outputs_production_uuid);
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), history().list());

    std::string report;
    prompts->dialog_answers.push_back([&](wxDialog& dialog) {
        report = dynamic_cast<ReadingDialog&>(dialog).text_field()->GetValue().utf8_string();
        return int(wxID_CANCEL);
    });
    history().list()->select_only(0);
    history().on_history_outputs();
    ASSERT_EQ(prompts->asked.size(), 2u);
    EXPECT_EQ(prompts->asked[1].title, "Production report");
    EXPECT_EQ(report.rfind("Production: No files\nStatus: Done", 0), 0u) << report;
    EXPECT_NE(report.find("x.mp3; 10 bytes; no download supplied"), std::string::npos) << report;
}

TEST_F(HistoryTest, DownloadAllKeepsExistingFilesAndReportsWhatWasSaved) {
    // Two outputs with the same name meet a file of that name already in the folder. "show.mp3" is
    // taken, so the first is saved as "show (2).mp3" and the second as "show (3).mp3".
    service.add_production_with_files("Show", {"show.mp3", "show.mp3"});
    const auto folder = frame->session().output_folder;
    std::filesystem::create_directories(folder);
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the download starts.
    std::ofstream(folder / "show.mp3") << "mine";
    load();

    std::string report;
    prompts->dialog_answers.push_back([&](wxDialog& dialog) {
        report = dynamic_cast<ReadingDialog&>(dialog).text_field()->GetValue().utf8_string();
        return int(wxID_CANCEL);
    });
    // No row is selected explicitly: load() has left the selection on row 0, the one production
    // there is.
    history().on_history_download();
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].title, "Production download report");
    EXPECT_EQ(read_file(folder / "show.mp3"), "mine");
    EXPECT_EQ(read_file(folder / "show (2).mp3"), FakeAuphonic::pattern_content("show.mp3", 100));
    EXPECT_EQ(read_file(folder / "show (3).mp3"), FakeAuphonic::pattern_content("show.mp3", 100));
    EXPECT_NE(report.find("Saved on this computer:\n" + (folder / "show (2).mp3").string() + "\n" +
                          (folder / "show (3).mp3").string()),
              std::string::npos)
        << report;
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), history().list());
}

// Cancel in the middle of the second file: that transfer ends at once, the
// first file stays, and the report says downloading stopped.
TEST_F(HistoryTest, CancellingDownloadAllKeepsWhatWasSaved) {
    const std::string uuid = service.add_production_with_files("Long", {"first.mp3", "second.mp3"});
    json record = service.production(uuid);
    // The record now gives the second file a size of 67,108,864 bytes. Together with the throttle
    // below, this is meant to keep its transfer running long enough for the cancel to arrive in
    // the middle.
    record["output_files"][1]["size"] = 64 * 1024 * 1024;
    service.set_production(uuid, record);
    const auto folder = frame->session().output_folder;
    load();
    // Set after load(), so that the list itself is not slowed down.
    service.set_throttle(256 * 1024);

    std::atomic<bool> done = false;
    // on_history_download() does not return until the download is over, so the cancel has to come
    // from a second thread. That thread only watches the folder; the cancel itself is handed to
    // the main thread with CallAfter, because wxWidgets windows must not be touched from another
    // thread.
    std::thread user([&] {
        // The second file's bytes go to a part file beside it until it is whole.
        while (!done && !std::filesystem::exists(folder / "second.mp3.part")) std::this_thread::sleep_for(5ms);
        // If the download ended without a part file being seen, there is nothing to cancel, and a
        // cancel queued now would arrive after the run.
        if (done) return;
        wxTheApp->CallAfter([] { testing::cancel_progress(); });
    });
    std::string report;
    prompts->dialog_answers.push_back([&](wxDialog& dialog) {
        report = dynamic_cast<ReadingDialog&>(dialog).text_field()->GetValue().utf8_string();
        return int(wxID_CANCEL);
    });
    history().on_history_download();
    // Set before join(): if the part file never appeared, the thread would otherwise wait for it
    // without end and the test would hang.
    done = true;
    user.join();
    service.set_throttle(0);

    EXPECT_EQ(read_file(folder / "first.mp3"), FakeAuphonic::pattern_content("first.mp3", 100));
    EXPECT_FALSE(std::filesystem::exists(folder / "second.mp3"));
    EXPECT_FALSE(std::filesystem::exists(folder / "second.mp3.part")) << "no part file is left";
    EXPECT_NE(report.find("Files not saved:\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Downloading stopped. Files already saved have been kept."), std::string::npos)
        << report;
}

TEST_F(HistoryTest, DeletingAsksThenRemovesTheRowAndClearsItsOutputs) {
    const auto uuids = add_productions(3);  // listed P2, P1, P0
    load();
    // The outputs area shows P1's files.
    frame->production_complete(service.production(uuids[1]));
    // The button must be on at this point, or finding it off after the deletion would prove
    // nothing.
    ASSERT_TRUE(frame->status_area().download_button()->IsEnabled());

    // Escape or No: nothing happens.
    history().list()->select_only(1);
    // Row 1 is P1, the production whose files the outputs area shows, so a confirmed deletion has
    // to clear that area as well.
    prompts->message_answers.push_back(Prompts::Answer::no);
    history().on_history_delete();
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].title, "Delete Auphonic production");
    EXPECT_EQ(prompts->asked[0].text,
              "Delete \"P1\" from Auphonic?\n\nThis permanently removes the production and its stored files "
              "from your Auphonic account. Files already downloaded to your computer are kept.");
    EXPECT_FALSE(history().delete_pending());
    EXPECT_TRUE(service.has_production(uuids[1]));

    prompts->message_answers.push_back(Prompts::Answer::yes);
    history().on_history_delete();
    // The handler returns while the deletion is still running. The flag is true from then until
    // the answer has been handled, which happens when events are pumped.
    EXPECT_TRUE(history().delete_pending());
    // A second Delete while the first runs asks nothing.
    history().on_history_delete();
    // The two questions are the one answered No and the one answered Yes; the third call added
    // none.
    EXPECT_EQ(prompts->asked.size(), 2u);
    ASSERT_TRUE(testing::pump_events_until([&] { return !history().delete_pending(); }));

    EXPECT_FALSE(service.has_production(uuids[1]));
    ASSERT_EQ(history().list()->row_count(), 2u);
    EXPECT_EQ(cell(0, 0), "P2");
    EXPECT_EQ(cell(1, 0), "P0");
    EXPECT_EQ(selected_row(), 1);  // the next production
    // The offset drops from 3 to 2 with the row. The service's list is one shorter too, so an
    // unchanged offset would skip a production when older ones are loaded.
    EXPECT_EQ(history().offset(), 2u);
    EXPECT_EQ(frame->status_message(),
              "Deleted \"P1\" from Auphonic. Downloads on this computer have been kept.");
    // P1 was the current production, so its outputs, the buttons for them and the session's record
    // of it go together.
    EXPECT_FALSE(frame->status_area().download_button()->IsEnabled());
    EXPECT_TRUE(frame->session().outputs.empty());
    EXPECT_FALSE(frame->session().current_production.has_value());
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), history().list());

    // Deleting another production leaves the outputs area alone; deleting
    // the last row selects the new last row.
    frame->production_complete(service.production(uuids[2]));
    // Row 1 is now P0, while the outputs area shows P2. One row remains after the deletion, so the
    // selection has to move up from row 1 to row 0.
    history().list()->select_only(1);
    prompts->message_answers.push_back(Prompts::Answer::yes);
    history().on_history_delete();
    ASSERT_TRUE(testing::pump_events_until([&] { return !history().delete_pending(); }));
    ASSERT_EQ(history().list()->row_count(), 1u);
    EXPECT_EQ(selected_row(), 0);
    EXPECT_TRUE(frame->status_area().download_button()->IsEnabled());
}

TEST_F(HistoryTest, AFailedDeletionLeavesTheRow) {
    const auto uuids = add_productions(2);
    load();
    // The fault is tied to the path of P0, which is uuids[0] and so the lower of the two rows.
    service.script("DELETE", "production/" + uuids[0] + ".json",
                   testing::Fault::reply(403, {{"error_message", "Not yours."}}));
    history().list()->select_only(1);
    prompts->message_answers.push_back(Prompts::Answer::yes);
    history().on_history_delete();
    // The pending flag has to fall after a failure as well; while it is set, another Delete is
    // ignored.
    ASSERT_TRUE(testing::pump_events_until([&] { return !history().delete_pending(); }));
    EXPECT_EQ(history().list()->row_count(), 2u);
    EXPECT_TRUE(service.has_production(uuids[0]));
    // The message opens with the title of the production and then carries the service's own
    // reason, which is checked on the next line.
    EXPECT_EQ(frame->status_message().rfind("Could not delete \"P0\". ", 0), 0u) << frame->status_message();
    EXPECT_NE(frame->status_message().find("Not yours."), std::string::npos);
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), frame->status_area().open_status_button());
}

TEST_F(HistoryTest, TheDeleteKeyOnTheListAsks) {
    add_productions(1);
    load();
    history().list()->select_only(0);
    // The simulated key goes to whichever window has the keyboard focus, so the focus is set and
    // the events are pumped before the key is sent.
    history().list()->SetFocus();
    testing::pump_events();
    prompts->message_answers.push_back(Prompts::Answer::no);
    wxUIActionSimulator().Char(WXK_DELETE);
    // Char() can return before the page has handled the key, so the test waits for the question
    // instead of expecting it at once.
    testing::pump_events_until([&] { return !prompts->asked.empty(); });
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].title, "Delete Auphonic production");
}

TEST_F(HistoryTest, EnterOnTheListOpensTheFiles) {
    service.add_production_with_files("Show", {"show.mp3"});
    load();
    history().list()->select_only(0);
    history().list()->SetFocus();
    testing::pump_events();
    // Closes the dialog without looking at it: this test is about the key reaching the same action
    // as on_history_outputs().
    prompts->dialog_answers.push_back([](wxDialog&) { return int(wxID_CANCEL); });
    wxUIActionSimulator().Char(WXK_RETURN);
    testing::pump_events_until([&] { return !prompts->asked.empty(); });
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].title, "Files for Show");
}

TEST_F(HistoryTest, TheProductionReportButtonFollowsTheSection) {
    add_productions(1);
    load();
    history().list()->select_only(0);
    std::string report;
    // Used for two dialogs. Both copies write to the same `report`, which is why it is cleared
    // before the second one.
    auto read_report = [&](wxDialog& dialog) {
        report = dynamic_cast<ReadingDialog&>(dialog).text_field()->GetValue().utf8_string();
        return int(wxID_CANCEL);
    };
    prompts->dialog_answers.push_back(read_report);
    // Called on the shared status area rather than on the page. With History in front it reports
    // the selected row and also makes that production the current one.
    frame->status_area().on_production_report();
    EXPECT_EQ(report.rfind("Production: P0\n", 0), 0u) << report;
    EXPECT_EQ(frame->session().current_production->value("uuid", ""), service.production_uuids()[0]);

    // Elsewhere the current production's report, without the service.
    frame->notebook()->SetSelection(0);
    service.clear_requests();
    report.clear();
    prompts->dialog_answers.push_back(read_report);
    frame->status_area().on_production_report();
    EXPECT_EQ(report.rfind("Production: P0\n", 0), 0u) << report;
    // The record kept in the session by the first report is enough, so nothing is fetched.
    EXPECT_TRUE(service.requests().empty());

    // With neither History in front nor a current production there is nothing to report. No dialog
    // answer is queued, as a message is expected instead.
    frame->session().current_production.reset();
    frame->status_area().on_production_report();
    EXPECT_EQ(frame->status_message(), "Process a recording or select a production in History first.");
}

}  // namespace
}  // namespace tarnwick
