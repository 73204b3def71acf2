// Message and question boxes as a keyboard and screen-reader user meets them:
// keys pressed for real in a shown box, and the accessible the box presents.
#include "ui/message_box.h"

#include <atk/atk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>

#include "support/gui_test_support.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using Buttons = MessageBox::Buttons;
using Icon = MessageBox::Icon;

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "Owner");
        frame->Show();
        testing::pump_events(50ms);
    }
    void TearDown() override {
        frame->Destroy();
        testing::pump_events(20ms);
    }

    int answer(MessageBox& box, const std::function<void()>& act) { return testing::run_modal(box, act); }

    wxFrame* frame = nullptr;
};

// Dismissing a box never does what it asks about: Escape and the close box
// give No in a question, Cancel where there is one, and OK in a plain message.
TEST_F(MessageBoxTest, EscapeAndTheCloseBoxNeverAnswerYes) {
    const struct {
        Buttons buttons;
        int dismissed;
    } cases[] = {
        {Buttons::yes_no, wxID_NO},
        {Buttons::yes_no_cancel, wxID_CANCEL},
        {Buttons::ok_cancel, wxID_CANCEL},
        {Buttons::ok, wxID_OK},
    };
    for (const auto& c : cases) {
        {
            MessageBox box(frame, "Upload the recording?", "Confirm Auphonic upload", c.buttons,
                           Icon::question);
            EXPECT_EQ(answer(box, [] { wxUIActionSimulator().Char(WXK_ESCAPE); }), c.dismissed);
        }
        {
            MessageBox box(frame, "Upload the recording?", "Confirm Auphonic upload", c.buttons,
                           Icon::question);
            EXPECT_EQ(answer(box, [&box] { box.Close(); }), c.dismissed);
        }
    }
}

// Yes stays the default: Enter on an opened question answers Yes, and the
// No button answers No.
TEST_F(MessageBoxTest, EnterAnswersTheDefaultAndEachButtonItsOwn) {
    {
        MessageBox box(frame, "Remove the key?", "Confirm removal", Buttons::yes_no, Icon::warning);
        EXPECT_EQ(answer(box, [] { wxUIActionSimulator().Char(WXK_RETURN); }), wxID_YES);
    }
    {
        MessageBox box(frame, "Remove the key?", "Confirm removal", Buttons::yes_no, Icon::warning);
        EXPECT_EQ(answer(box, [] { wxUIActionSimulator().Char('n', wxMOD_ALT); }), wxID_NO);
    }
    {
        MessageBox box(frame, "Apply them too?", "Edit selected preset", Buttons::yes_no_cancel,
                       Icon::question);
        EXPECT_EQ(answer(box, [] { wxUIActionSimulator().Char(WXK_RETURN); }), wxID_YES);
    }
    {
        MessageBox box(frame, "Apply them too?", "Edit selected preset", Buttons::yes_no_cancel,
                       Icon::question);
        EXPECT_EQ(answer(box, [] { wxUIActionSimulator().Char('n', wxMOD_ALT); }), wxID_NO);
    }
}

// The box reaches a screen reader as an alert named after its caption whose
// text is its description, not the name of a button, even after the toolkit
// ordered the tabs (which makes a static text label the next control).
TEST_F(MessageBoxTest, IsAnAlertTitledByTheCaptionWithItsTextStandingAlone) {
    MessageBox box(frame, "Tom & Jerry.wav could not be read.", "Recording not found", Buttons::ok,
                   Icon::error);
    AtkObject* accessible = gtk_widget_get_accessible(box.GetHandle());
    EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_ALERT);
    EXPECT_STREQ(atk_object_get_name(accessible), "Recording not found");
    // Read with the caption when the screen reader finds no text of its own.
    EXPECT_STREQ(atk_object_get_description(accessible), "Tom & Jerry.wav could not be read.");
    wxTheApp->ProcessIdle();

    wxStaticText* text = nullptr;
    std::function<void(wxWindow*)> find = [&](wxWindow* window) {
        for (wxWindow* child : window->GetChildren()) {
            if (auto* label = dynamic_cast<wxStaticText*>(child)) text = label;
            find(child);
        }
    };
    find(&box);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetLabelText(), "Tom & Jerry.wav could not be read.");
    EXPECT_EQ(gtk_label_get_mnemonic_widget(GTK_LABEL(text->GetHandle())), nullptr);
    // Related to the box as its description, so it is not read a second time as text of its own.
    AtkRelationSet* relations = atk_object_ref_relation_set(gtk_widget_get_accessible(text->GetHandle()));
    EXPECT_TRUE(atk_relation_set_contains_target(relations, ATK_RELATION_DESCRIPTION_FOR, accessible));
    g_object_unref(relations);
}

}  // namespace
}  // namespace tarnwick
