// The programme information window under Xvfb: its fields, the details it
// gives back (only filled-in members, trimmed, the episode as a number), the
// episode check, and the artwork chooser and checks, with scripted prompts.
#include "dialogs/programme_dialog.h"

#include <atk/atk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <fstream>
#include <functional>

#include "dialog_test_support.h"
#include "support/gui_test_support.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "ui/naming.h"
#include "ui/wx_prompts.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::queue_opening;
using testing::ScriptedPrompts;
using testing::TempDir;

// A one-pixel PNG image.
constexpr unsigned char PNG[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                                 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
                                 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00,
                                 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9, 0xfe, 0x92, 0xef, 0x00, 0x00, 0x00,
                                 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Binary mode keeps the bytes exactly as given. The temporary stream closes at the end of the
// statement, so the file is complete on disk when the function returns.
void write(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::ofstream(path, std::ios::binary)
        .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Googletest builds a new fixture for every test, so queued answers, recorded prompts and files
// never carry over from one test to the next.
class ProgrammeDialogTest : public ::testing::Test {
protected:
    ScriptedPrompts prompts;
    TempDir folder;

    // Writes the same PNG bytes whatever the name says, so a test can set contents and extension
    // against each other, as with png("photo.jpg").
    std::filesystem::path png(const std::string& file_name) {
        const auto path = folder / file_name;
        write(path, PNG, sizeof PNG);
        return path;
    }

    // Queues one opening in which `fill` types into the fields.
    void queue(std::function<void(ProgrammeDialog&)> fill, int result = wxID_OK) {
        // Openings are used in the order they were queued. A test that expects the dialog to come
        // back after a refusal therefore queues two: one for the refused input and one for the
        // return.
        queue_opening<ProgrammeDialog>(prompts, std::move(fill), result);
    }

    // Keeps the recorded message boxes in the order asked, each as "title: text". Dialog openings
    // and file choosers are also recorded in `asked` and are skipped here, so tests can compare
    // the whole list.
    std::vector<std::string> messages() const {
        std::vector<std::string> found;
        for (const auto& asked : prompts.asked) {
            if (asked.kind == "message") found.push_back(asked.title + ": " + asked.text);
        }
        return found;
    }
};

TEST_F(ProgrammeDialogTest, FieldsAreNamedHelpedAndFilledFromTheDetails) {
    // The track is a JSON number here, while the text field must show it as "12". The album is
    // left out to show that a missing member gives an empty field.
    const json details = {
        {"metadata", {{"artist", "Ann Lee"}, {"track", 12}, {"summary", "Line one\nLine two"}}},
        {"image", "/covers/show.png"}};
    ProgrammeDialog dialog(nullptr, details, prompts);
    EXPECT_EQ(dialog.GetTitle(), "Programme information and artwork");
    // wxWidgets names a dialog "dialog" by default, so an empty name means the default was
    // cleared.
    EXPECT_TRUE(dialog.GetName().empty());
    EXPECT_TRUE(dialog.HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(dialog.GetSize(), wxSize(760, 590));

    const std::vector<std::pair<std::string, std::string>> names = {
        {"artist", "Author or presenter"},           {"album", "Series or album"},
        {"subtitle", "Short programme description"}, {"summary", "Programme description"},
        {"track", "Episode or track number"},        {"url", "Programme website"}};
    // The equal size together with the lookup of every listed key proves that the dialog has
    // exactly these fields. It is an ASSERT because the lookups below rely on the keys being
    // there.
    ASSERT_EQ(dialog.fields.size(), names.size());
    for (const auto& [key, label] : names) {
        EXPECT_EQ(dialog.fields.at(key)->GetName().utf8_string(), label);
        // The window that holds the field must have no name of its own, so that only the field's
        // label is left to announce.
        EXPECT_TRUE(dialog.fields.at(key)->GetParent()->GetName().empty());
    }
    EXPECT_TRUE(dialog.fields.at("summary")->IsMultiLine());
    EXPECT_FALSE(dialog.fields.at("url")->IsMultiLine());
    EXPECT_EQ(
        dialog.fields.at("track")->GetHelpText(),
        "An optional whole number, such as 12. Leave blank when no number is wanted. Leave blank to keep any "
        "existing information.");
    EXPECT_EQ(dialog.fields.at("artist")->GetValue(), "Ann Lee");
    EXPECT_EQ(dialog.fields.at("track")->GetValue(), "12");
    EXPECT_EQ(dialog.fields.at("summary")->GetValue(), "Line one\nLine two");
    EXPECT_EQ(dialog.fields.at("album")->GetValue(), "");

    EXPECT_EQ(dialog.artwork_field->GetName(), "Cover artwork file");
    EXPECT_FALSE(dialog.artwork_field->IsEditable());
    EXPECT_EQ(dialog.artwork_field->GetValue(), "/covers/show.png");
    EXPECT_EQ(dialog.browse_button->GetName(), "Browse for cover artwork");
    EXPECT_EQ(dialog.browse_button->GetLabel(), "&Browse for artwork");
    EXPECT_EQ(dialog.clear_button->GetName(), "Clear artwork choice");
    EXPECT_EQ(dialog.clear_button->GetLabel(), "&Clear artwork choice");
    EXPECT_NE(context_description(dialog.browse_button).find("Choosing it here uploads nothing."),
              std::string::npos);
}

TEST_F(ProgrammeDialogTest, FocusStartsInTheFirstField) {
    ProgrammeDialog dialog(nullptr, json::object(), prompts);
    // Filled in while the dialog is shown and compared after it has closed, since the focus has to
    // be read during the opening.
    wxWindow* focused = nullptr;
    queue([&](ProgrammeDialog& shown) {
        // Focus arrives through window system events, so the test lets them run until it does. The
        // focus is then read again, so if the wait ends without it the comparison below fails with
        // the actual window.
        testing::pump_events_until([&] { return wxWindow::FindFocus() == shown.fields.at("artist"); });
        focused = wxWindow::FindFocus();
    });
    ASSERT_TRUE(dialog.values());
    EXPECT_EQ(focused, dialog.fields.at("artist"));
}

TEST_F(ProgrammeDialogTest, BlankFieldsGiveEmptyDetails) {
    ProgrammeDialog dialog(nullptr, json::object(), prompts);
    // Whitespace alone counts as blank: the album is left out of the result, but "metadata" and
    // "image" are still present with empty values.
    queue([](ProgrammeDialog& shown) { shown.fields.at("album")->SetValue("  \n "); });
    const auto result = dialog.values();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (json{{"metadata", json::object()}, {"image", ""}}));
}

TEST_F(ProgrammeDialogTest, FilledFieldsAreTrimmedAndTheEpisodeBecomesANumber) {
    ProgrammeDialog dialog(nullptr, json::object(), prompts);
    queue([](ProgrammeDialog& shown) {
        shown.fields.at("artist")->SetValue("  Ann Lee ");
        // Trimming touches only the two ends; the blank line between the paragraphs has to
        // survive.
        shown.fields.at("summary")->SetValue("\n First line\n\nSecond line  \n");
        // Blanks and leading zeros are accepted: " 007 " becomes the number 7.
        shown.fields.at("track")->SetValue(" 007 ");
        shown.fields.at("url")->SetValue("https://example.org/show");
    });
    const auto result = dialog.values();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (json{{"metadata",
                              {{"artist", "Ann Lee"},
                               {"summary", "First line\n\nSecond line"},
                               {"track", 7},
                               {"url", "https://example.org/show"}}},
                             {"image", ""}}));
    // The JSON library treats 7 and 7.0 as equal, so the comparison above would also pass for a
    // floating-point value. The type needs its own check.
    EXPECT_TRUE((*result)["metadata"]["track"].is_number_integer());

    // Reopened on the result: the accepted values, the episode as text.
    ProgrammeDialog reopened(nullptr, *result, prompts);
    EXPECT_EQ(reopened.fields.at("track")->GetValue(), "7");
    EXPECT_EQ(reopened.fields.at("summary")->GetValue(), "First line\n\nSecond line");
    queue([](ProgrammeDialog&) {});
    // Accepting without an edit must give back the same details, so the number shown as text
    // becomes a number again.
    EXPECT_EQ(reopened.values(), result);
}

// Each parameter is the raw text typed into the episode field, and the test below runs once per
// parameter.
class EpisodeNumberTest : public ProgrammeDialogTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EpisodeNumberTest, IsRefusedAndTheDialogStaysWithTheUsersInput) {
    ProgrammeDialog dialog(nullptr, json::object(), prompts);
    const std::string typed = GetParam();
    // The first opening is accepted with a bad number, which leads to the message answered below.
    // The dialog then opens a second time, where its fields are read before it is cancelled.
    queue([&](ProgrammeDialog& shown) {
        shown.fields.at("artist")->SetValue("Ann");
        shown.fields.at("track")->SetValue(wxString::FromUTF8(typed));
    });
    prompts.message_answers.push_back(Prompts::Answer::ok);
    std::string shown_again;
    queue(
        [&](ProgrammeDialog& shown) {
            // Read inside the second opening, because this is what the user would see on return.
            // For "-3" the string becomes "Ann|-3".
            shown_again = shown.fields.at("artist")->GetValue().utf8_string() + "|" +
                          shown.fields.at("track")->GetValue().utf8_string();
        },
        wxID_CANCEL);
    // The second opening was cancelled, so there is no result, although the first one was ended
    // with OK.
    EXPECT_FALSE(dialog.values());
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "Check episode number: Enter an episode number of 1 or more, or leave it blank."});
    EXPECT_EQ(shown_again, "Ann|" + typed);
}

// "0" and "-3" are below 1, while "1.5", "twelve" and "1 2" are not whole numbers. "+4" shows that
// a sign is refused even on a positive value. The last has twenty digits and is too large for a
// 64-bit integer.
INSTANTIATE_TEST_SUITE_P(Refused, EpisodeNumberTest,
                         ::testing::Values("0", "-3", "1.5", "twelve", "+4", "1 2", "99999999999999999999"));

TEST_F(ProgrammeDialogTest, ArtworkChosenWhenItIsAReadableJpegOrPng) {
    // The upper-case extension shows that the name check ignores case.
    const auto cover = png("Cover.PNG");
    // With no artwork chosen yet, the folder passed here is where the chooser starts, which the
    // recorded prompt text confirms below.
    ProgrammeDialog dialog(nullptr, json::object(), prompts, folder.path());
    prompts.path_answers.push_back(cover);
    dialog.choose_artwork();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, "open");
    EXPECT_EQ(prompts.asked[0].title, "Choose cover artwork");
    EXPECT_EQ(prompts.asked[0].text, folder.path().string());
    EXPECT_EQ(dialog.artwork_field->GetValue().utf8_string(), cover.string());

    // Cancelling the chooser changes nothing.
    prompts.path_answers.push_back(std::nullopt);
    // The empty answer stands for a cancelled chooser, so the earlier cover must stay in the
    // field.
    dialog.choose_artwork();
    EXPECT_EQ(dialog.artwork_field->GetValue().utf8_string(), cover.string());

    queue([](ProgrammeDialog&) {});
    const auto result = dialog.values();
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["image"], cover.string());
}

TEST_F(ProgrammeDialogTest, ArtworkRefusedWhenMissingUnreadableOrNotJpegOrPng) {
    const auto cover = png("cover.png");
    const auto gif_named_png = folder / "animation.png";
    // The data contains zero bytes, so its length has to come from sizeof; strlen would stop after
    // seven bytes.
    const char gif[] = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
    // Subtracting 1 drops the terminator that the string literal adds, so 14 of the 15 bytes are
    // written.
    write(gif_named_png, gif, sizeof gif - 1);
    const auto png_named_jpg = png("photo.jpg");
    const auto bmp = folder / "picture.bmp";
    // The contents are a valid PNG, so the extension alone is the reason for refusal.
    std::filesystem::copy_file(cover, bmp);

    // Starts with a valid cover, so that each refusal can be shown to leave an existing choice in
    // place instead of clearing it.
    ProgrammeDialog dialog(nullptr, json{{"metadata", json::object()}, {"image", cover.string()}}, prompts);
    // In order: no such file, GIF data named .png, PNG data named .jpg, PNG data named .bmp, and a
    // folder. The third shows that the contents must match the extension, not merely be one of the
    // two accepted formats.
    for (const auto& refused : {folder / "missing.png", gif_named_png, png_named_jpg, bmp, folder.path()}) {
        prompts.path_answers.push_back(refused);
        prompts.message_answers.push_back(Prompts::Answer::ok);
        dialog.choose_artwork();
        EXPECT_EQ(dialog.artwork_field->GetValue().utf8_string(), cover.string()) << refused;
    }
    EXPECT_EQ(messages(),
              std::vector<std::string>(5, "Artwork not selected: Choose a readable JPEG or PNG image."));
    // With a choice made, the chooser starts in its folder.
    EXPECT_EQ(prompts.asked[0].text, folder.path().string());
}

TEST_F(ProgrammeDialogTest, ArtworkThatDisappearedIsRefusedOnOkAndClearingAccepts) {
    const auto cover = png("cover.png");
    ProgrammeDialog dialog(nullptr, json{{"metadata", {{"album", "Weekly"}}}, {"image", cover.string()}},
                           prompts);
    // The file exists when the dialog is built and is removed during the opening, so only a check
    // made on OK can notice the loss.
    queue([&](ProgrammeDialog&) { std::filesystem::remove(cover); });
    prompts.message_answers.push_back(Prompts::Answer::ok);
    queue([](ProgrammeDialog& shown) {
        // The click is sent as an event carrying the button's id and object, as a real one would.
        // ProcessEvent runs the handler before it returns, so the choice is already cleared when
        // this opening ends with OK.
        wxCommandEvent click(wxEVT_BUTTON, shown.clear_button->GetId());
        click.SetEventObject(shown.clear_button);
        shown.clear_button->GetEventHandler()->ProcessEvent(click);
    });
    const auto result = dialog.values();
    // A single message shows that the second OK passed the artwork check with an empty choice.
    EXPECT_EQ(
        messages(),
        std::vector<std::string>{
            "Check artwork: The artwork file is no longer available. Choose it again or clear the choice."});
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (json{{"metadata", {{"album", "Weekly"}}}, {"image", ""}}));
}

TEST_F(ProgrammeDialogTest, CancelGivesNothingAndLeavesTheStartingDetails) {
    const json details = {{"metadata", {{"artist", "Ann"}}}, {"image", ""}};
    // A separate copy, so the check below can detect a change made to the caller's own object.
    const json before = details;
    ProgrammeDialog dialog(nullptr, details, prompts);
    queue([](ProgrammeDialog& shown) { shown.fields.at("artist")->SetValue("Bob"); }, wxID_CANCEL);
    EXPECT_FALSE(dialog.values());
    EXPECT_EQ(details, before);
    EXPECT_TRUE(messages().empty());
}

TEST_F(ProgrammeDialogTest, RealModalOpeningEndsWithTheOkButton) {
    WxPrompts real;
    ProgrammeDialog dialog(nullptr, json::object(), real);
    // Has to be scheduled before values() is called, because that call blocks until the dialog
    // closes. The queued function runs once the modal loop handles events.
    dialog.CallAfter([&dialog] {
        dialog.fields.at("url")->SetValue(" https://example.org ");
        testing::press(dialog, wxID_OK);
    });
    const auto result = dialog.values();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (json{{"metadata", {{"url", "https://example.org"}}}, {"image", ""}}));
}

// A screen reader presents the window as a dialog and reads its introduction
// when it opens; Enter in a field accepts it as OK does.
TEST_F(ProgrammeDialogTest, IsPresentedAsADialogAndEnterInAFieldAcceptsIt) {
    ProgrammeDialog dialog(nullptr, json::object(), prompts, folder.path());
    EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(dialog.GetHandle())), ATK_ROLE_DIALOG);
    bool introduced = false;
    // A std::function is used because the search calls itself for each child. It captures by
    // reference, so `find` and `introduced` must stay alive while it runs.
    std::function<void(wxWindow*)> find = [&](wxWindow* window) {
        for (wxWindow* child : window->GetChildren()) {
            auto* text = dynamic_cast<wxStaticText*>(child);
            if (text != nullptr && text->GetLabelText().StartsWith("Blank fields keep")) {
                // A GTK label without a mnemonic widget is not tied to another control, so it can
                // count as text of the dialog itself. The flag also stays false if no text with
                // this beginning is found.
                introduced = gtk_label_get_mnemonic_widget(GTK_LABEL(text->GetHandle())) == nullptr;
            }
            find(child);
        }
    };
    find(&dialog);
    EXPECT_TRUE(introduced) << "the introduction labels another control or is missing";

    wxTextCtrl* artist = dialog.fields.at("artist");
    const int result = testing::run_modal(dialog, [artist] {
        // The simulated key goes to whichever window has the focus, so the field must be focused
        // before Return is sent.
        artist->SetFocus();
        artist->ChangeValue("Alex");
        wxUIActionSimulator().Char(WXK_RETURN);
    });
    EXPECT_EQ(result, wxID_OK);
}

}  // namespace
}  // namespace tarnwick
