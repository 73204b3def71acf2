// The account dialog opened from the main window against the local test
// service: Control+Shift+I, its six read-only fields read with Tab in a fixed
// cycle, and the focus back where it was once it closes.
#include "reports/account_dialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "support/frame_with_service.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;

// Gives each test the main window with an access key already in its session. The base class
// supplies the window, the test service and the scripted prompts.
class AccountTest : public testing::FrameWithServiceTest {
protected:
    void SetUp() override {
        // Must come first, because the next line already uses the inherited frame.
        FrameWithServiceTest::SetUp();
        frame->session().api_key = "test-key";
    }
};

TEST_F(AccountTest, ControlShiftIOpensIt) {
    service.set_user({{"username", "ann"}});
    frame->notebook()->SetFocus();
    testing::pump_events();
    std::string name;
    // Runs while the dialog is open and returns the code it closes with. The name is copied out so
    // that it can be checked after the dialog has gone.
    prompts->dialog_answers.push_back([&](wxDialog& dialog) {
        name = dynamic_cast<AccountDialog&>(dialog).fields().front()->GetValue().utf8_string();
        return int(wxID_CANCEL);
    });
    wxUIActionSimulator().Char('I', wxMOD_CONTROL | wxMOD_SHIFT);
    // A simulated key press arrives through the event queue, so the test has to process events
    // until the dialog has been recorded.
    testing::pump_events_until([&] { return !prompts->asked.empty(); });
    EXPECT_EQ(name, "ann");
}

TEST_F(AccountTest, ShowsSixReadableFieldsAndCyclesWithTab) {
    service.set_user({{"username", "ann"}, {"credits", 2}});
    frame->notebook()->SetSelection(0);
    // Puts the focus on a known control, which has to have it again at the end.
    frame->status_area().open_folder_button()->SetFocus();
    testing::pump_events();
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<wxWindow*> visited;
    prompts->dialog_answers.push_back([&](wxDialog& dialog) {
        auto& account = dynamic_cast<AccountDialog&>(dialog);
        for (wxTextCtrl* field : account.fields()) {
            fields.push_back({field->GetName().utf8_string(), field->GetValue().utf8_string()});
        }
        // The Tab presses are counted from the first field, so they must not start before it has
        // the focus.
        testing::pump_events_until([&] { return wxWindow::FindFocus() == account.fields().front(); });
        wxUIActionSimulator keys;
        // Five presses reach the sixth field, the sixth press reaches OK and the seventh wraps
        // round to the first field. Shift+Tab then goes back to OK, which makes eight stops in
        // all.
        for (int i = 0; i < 7; ++i) {
            keys.Char(WXK_TAB);
            testing::pump_events(30ms);
            visited.push_back(wxWindow::FindFocus());
        }
        keys.Char(WXK_TAB, wxMOD_SHIFT);
        testing::pump_events(30ms);
        visited.push_back(wxWindow::FindFocus());
        std::vector<wxWindow*> expected(account.fields().begin() + 1, account.fields().end());
        expected.push_back(account.ok_button());
        expected.push_back(account.fields().front());
        expected.push_back(account.ok_button());
        EXPECT_EQ(visited, expected);
        return int(wxID_CANCEL);
    });
    frame->on_account_information();
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0].title, "Account information");
    // The service supplied only a name and 2 credits, shown as "2 hours"; the other four members
    // are absent and must be named as such, not left blank.
    EXPECT_EQ(fields, (std::vector<std::pair<std::string, std::string>>{
                          {"Account name", "ann"},
                          {"Processing time available", "2 hours"},
                          {"Recurring allowance remaining", "Not supplied"},
                          {"One-time credit remaining", "Not supplied"},
                          {"Allowance at renewal", "Not supplied"},
                          {"Email address", "Not supplied"}}));
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindFocus(), frame->status_area().open_folder_button());
}

}  // namespace
}  // namespace tarnwick
