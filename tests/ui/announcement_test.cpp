// Announcements on GTK: the notification area that Orca presents, the ATK
// announcement fallback through notify, and the window identity.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/announcement_area.h"
#include "platform/speech_output.h"
#include "platform/window_identity_platform.h"
#include "support/gui_test_support.h"
#include "support/temp_dir.h"
#include "ui/notify.h"
#include "ui/window_identity.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;

// The notification panel currently shown inside `top`, or nullptr.
// The notification panels showing in a window, oldest first.
std::vector<wxPanel*> shown_notifications(wxWindow* top) {
    std::vector<wxPanel*> found;
    for (wxWindow* window : top->GetChildren()) {
        if (auto* panel = dynamic_cast<wxPanel*>(window); panel != nullptr && panel->IsShown()) {
            const AtkRole role = atk_object_get_role(gtk_widget_get_accessible(panel->GetHandle()));
            if (role == ATK_ROLE_NOTIFICATION || role == ATK_ROLE_ALERT) {
                found.push_back(panel);
                continue;
            }
        }
        for (wxPanel* inner : shown_notifications(window)) found.push_back(inner);
    }
    return found;
}

wxStaticText* label_in(wxPanel* area) {
    for (wxWindow* child : area->GetChildren()) {
        if (auto* label = dynamic_cast<wxStaticText*>(child)) return label;
    }
    return nullptr;
}

class AnnouncementTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "Announcements");
        panel = new wxPanel(frame);
        button = new wxButton(panel, wxID_ANY, "Start");
        status = new wxStaticText(panel, wxID_ANY, "Ready.");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(button);
        sizer->Add(status);
        sizer->Add(platform::create_announcement_area(panel));
        panel->SetSizer(sizer);
        frame->Show();
        frame->Raise();
        button->SetFocus();
        testing::pump_events(50ms);
    }
    void TearDown() override {
        platform::set_speech_selector_factory({});
        frame->Destroy();
        testing::pump_events(20ms);
    }
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    wxButton* button = nullptr;
    wxStaticText* status = nullptr;
};

TEST_F(AnnouncementTest, EachMessageIsABriefNotificationOfItsOwnAndTheFocusStays) {
    ASSERT_TRUE(shown_notifications(frame).empty());
    // Back to back, as a worker's messages arrive: a screen reader folds quick
    // changes of one object into the last, so each message needs its own.
    ASSERT_TRUE(platform::present_announcement("Upload & processing started.", false));
    ASSERT_TRUE(platform::present_announcement("Stop now.", true));

    ASSERT_TRUE(testing::pump_events_until([&] { return shown_notifications(frame).size() == 2; }, 2000ms));
    const std::vector<wxPanel*> notices = shown_notifications(frame);
    const struct {
        const char* text;
        AtkRole role;
    } expected[] = {{"Upload & processing started.", ATK_ROLE_NOTIFICATION}, {"Stop now.", ATK_ROLE_ALERT}};
    for (size_t i = 0; i < notices.size(); ++i) {
        EXPECT_EQ(notices[i]->GetParent()->GetParent(), panel);  // inside the area the window placed
        EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(notices[i]->GetHandle())), expected[i].role);
        EXPECT_FALSE(notices[i]->AcceptsFocusFromKeyboard());
        wxStaticText* label = label_in(notices[i]);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetLabelText(), expected[i].text);
        EXPECT_EQ(gtk_label_get_mnemonic_widget(GTK_LABEL(label->GetHandle())), nullptr);
    }
    EXPECT_EQ(wxWindow::FindFocus(), button);

    EXPECT_TRUE(testing::pump_events_until([&] { return shown_notifications(frame).empty(); }, 4000ms));
    EXPECT_EQ(wxWindow::FindFocus(), button);
}

// While a dialog is in front, a message is shown in the main window's area:
// inside a dialog the screen reader says the dialog's name before it, and a
// dialog that closes would take the message with it.
TEST_F(AnnouncementTest, MessagesShowInTheMainWindowWhileADialogIsInFrontAndEmptyTextIsRefused) {
    EXPECT_FALSE(platform::present_announcement("", false));
    auto* dialog = new wxDialog(frame, wxID_ANY, "Progress");
    auto* dialog_button = new wxButton(dialog, wxID_CANCEL, "Cancel");
    dialog->Show();
    dialog->Raise();
    dialog_button->SetFocus();
    testing::pump_events(50ms);
    ASSERT_TRUE(platform::present_announcement("Uploading: 50 percent.", false));
    ASSERT_TRUE(testing::pump_events_until([&] { return !shown_notifications(frame).empty(); }, 2000ms));
    const std::vector<wxPanel*> notices = shown_notifications(frame);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(label_in(notices[0])->GetLabelText(), "Uploading: 50 percent.");
    EXPECT_TRUE(shown_notifications(dialog).empty());
    // The area is a status bar: the screen reader then says no role word.
    EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(notices[0]->GetParent()->GetHandle())),
              ATK_ROLE_STATUSBAR);
    EXPECT_EQ(wxWindow::FindFocus(), dialog_button);
    dialog->Destroy();
    testing::pump_events(20ms);
}

// A window that appears is heard after what is already showing: a waiting
// message is shown as the window appears, before the focus settles in it.
TEST_F(AnnouncementTest, AWaitingMessageIsShownBeforeAWindowThatAppears) {
    ASSERT_TRUE(platform::present_announcement("Batch finished.", false));
    EXPECT_TRUE(shown_notifications(frame).empty());
    auto* report = new wxDialog(frame, wxID_ANY, "Batch processing report");
    new wxButton(report, wxID_CANCEL, "Close");
    report->Show();
    const std::vector<wxPanel*> notices = shown_notifications(frame);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(label_in(notices[0])->GetLabelText(), "Batch finished.");
    report->Destroy();
    testing::pump_events(20ms);
}

// A message with a check that has turned false by its turn is dropped; the
// ones after it keep their place.
TEST_F(AnnouncementTest, AStaleMessageIsDroppedWhenItsTurnComes) {
    bool current = true;
    {
        const platform::AnnouncementCondition condition([&current] { return current; });
        ASSERT_TRUE(platform::present_announcement("2 tracks selected.", false));
    }
    ASSERT_TRUE(platform::present_announcement("Removed 1 track.", false));
    current = false;
    ASSERT_TRUE(testing::pump_events_until([&] { return !shown_notifications(frame).empty(); }, 2000ms));
    testing::pump_events(100ms);
    const std::vector<wxPanel*> notices = shown_notifications(frame);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(label_in(notices[0])->GetLabelText(), "Removed 1 track.");
}

// A message sent together with a focus move, or as a dialog closes, is shown
// only once the focus has settled, in the window that then has it: shown
// earlier, the screen reader's report of the new focus cuts it off.
TEST_F(AnnouncementTest, MessageWaitsForTheFocusToSettle) {
    auto* other = new wxButton(panel, wxID_ANY, "Available outputs");
    panel->GetSizer()->Add(other);
    auto* dialog = new wxDialog(frame, wxID_ANY, "Progress");
    auto* dialog_button = new wxButton(dialog, wxID_CANCEL, "Cancel");
    dialog->Show();
    dialog->Raise();
    dialog_button->SetFocus();
    testing::pump_events(50ms);

    ASSERT_TRUE(platform::present_announcement("Production complete.", false));
    dialog->Destroy();
    other->SetFocus();
    EXPECT_TRUE(shown_notifications(frame).empty());

    ASSERT_TRUE(testing::pump_events_until([&] { return !shown_notifications(frame).empty(); }, 2000ms));
    EXPECT_EQ(label_in(shown_notifications(frame)[0])->GetLabelText(), "Production complete.");
    EXPECT_EQ(wxWindow::FindFocus(), other);
}

// A screen reader that is never running: the fallback must carry the message.
class NoScreenReader : public platform::SpeechSelector {
public:
    std::shared_ptr<platform::SpeechOutput> first_available_output() override { return nullptr; }
};

void record_announcement(AtkObject*, const char* text, gpointer data) {
    static_cast<std::vector<std::string>*>(data)->push_back(text != nullptr ? text : "");
}

TEST_F(AnnouncementTest, NotifyWithoutScreenReaderRaisesTheAtkAnnouncementOnTheControl) {
    platform::set_speech_selector_factory([] { return std::make_unique<NoScreenReader>(); });
    std::vector<std::string> heard;
    AtkObject* accessible = gtk_widget_get_accessible(status->GetHandle());
    const gulong handler =
        g_signal_connect(accessible, "announcement", G_CALLBACK(record_announcement), &heard);

    status->SetLabel("Ready.");
    notify(status, "  Ready.\n");
    notify(status, " \n\t ");
    g_signal_handler_disconnect(accessible, handler);

    EXPECT_EQ(heard, (std::vector<std::string>{"Ready."}));
    EXPECT_TRUE(shown_notifications(frame).empty());
}

TEST(WindowIdentityTest, ProgramNameAndWindowClassAreTarnwick) {
    {
        testing::ScopedEnv off("TARNWICK_WINDOW_IDENTITY", "0");
        EXPECT_FALSE(install_window_identity(*wxTheApp));
    }
    testing::ScopedEnv on("TARNWICK_WINDOW_IDENTITY", "1");
    ASSERT_TRUE(install_window_identity(*wxTheApp));
    EXPECT_TRUE(install_window_identity(*wxTheApp));  // a second call adds nothing
    EXPECT_STREQ(g_get_prgname(), "Tarnwick");
    EXPECT_STREQ(atk_object_get_name(atk_get_root()), "Tarnwick");

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Identity");
    frame->Show();
    testing::pump_events(50ms);
    EXPECT_EQ(platform::window_class(frame), "Tarnwick");
    frame->Destroy();
    remove_window_identity(*wxTheApp);
    remove_window_identity(*wxTheApp);  // nothing installed: nothing happens
    testing::pump_events(20ms);
}

}  // namespace
}  // namespace tarnwick
