/*
 * Edits the API key, the outputs folder and the announcement mode, storing each as soon as its
 * control is used. That leaves nothing to cancel, so Close and Escape both end with wxID_OK. The
 * key and folder handlers write to storage first and change the session, the fields and the status
 * only after that succeeds. A failed write shows a message and leaves the session as it was.
 */
#include "dialogs/options_dialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <exception>
#include <string>

#include "base/text_trim.h"
#include "platform/announcement_paths.h"
#include "settings/announcement_mode.h"
#include "settings/api_key_store.h"
#include "settings/preferences.h"
#include "ui/labeled_choice.h"
#include "ui/naming.h"
#include "ui/section_host.h"
#include "ui/session.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

constexpr const char* KEY_HINT = "A key is saved securely";

// The choice lists its entries in the order of announcement_modes(), so a position there is also
// the entry to select. A mode not in the list gives 0, the first entry.
int mode_index(AnnouncementMode mode) {
    const auto& modes = announcement_modes();
    for (std::size_t i = 0; i < modes.size(); ++i) {
        if (modes[i] == mode) return static_cast<int>(i);
    }
    return 0;
}

}  // namespace

OptionsDialog::OptionsDialog(SectionHost& owner)
    : wxDialog(&owner.window(), wxID_ANY, "Tarnwick options", wxDefaultPosition, wxSize(720, 500),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      owner_(owner) {
    present_as_dialog(this);
    auto* panel = new wxPanel(this);
    panel->SetName(wxString());
    auto* layout = new wxBoxSizer(wxVERTICAL);

    // Without wxTE_PROCESS_ENTER the field would send no wxEVT_TEXT_ENTER, and Enter could not
    // save the key.
    key_field =
        named_text_control(panel, "Auphonic API key", "", wxString(), wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    add_labeled(panel, layout, "Auphonic API key:", key_field);
    // The field itself starts empty even when the session has a key; only the hint tells that
    // there is one.
    if (owner_.session().api_key) key_field->SetHint(KEY_HINT);

    auto* key_row = new wxBoxSizer(wxHORIZONTAL);
    save_key_button = name(new wxButton(panel, wxID_ANY, "Save API key securely"), "Save API key securely");
    remove_key_button = name(new wxButton(panel, wxID_ANY, "Remove saved API key"), "Remove saved API key");
    key_row->Add(save_key_button, 0);
    key_row->Add(remove_key_button, 0, wxLEFT, 8);
    layout->Add(key_row, 0, wxALL, 5);

    folder_field = named_text_control(panel, "Current outputs folder", "",
                                      wx(owner_.session().output_folder.string()), wxTE_READONLY);
    add_labeled(panel, layout, "Current outputs folder:", folder_field);
    choose_folder_button =
        name(new wxButton(panel, wxID_ANY, "Choose outputs folder"), "Choose outputs folder");
    layout->Add(choose_folder_button, 0, wxALL, 5);

    // The choice is created and its handler bound only where the platform offers announcement
    // paths, so on_announcements_chosen() can count on the control being there.
    if (platform::announcement_paths_offered()) {
        std::vector<std::string> labels;
        for (AnnouncementMode mode : announcement_modes()) labels.push_back(announcement_mode_label(mode));
        announcements_choice = labeled_choice(panel, layout, "Screen reader announcements", labels);
        announcements_choice->SetSelection(mode_index(load_announcement_mode()));
        announcements_choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { on_announcements_chosen(); });
    }

    layout->AddStretchSpacer();
    auto* buttons = new wxStdDialogButtonSizer;
    close_button = name(new wxButton(panel, wxID_OK, "Close"), "Close preferences");
    buttons->AddButton(close_button);
    buttons->Realize();
    layout->Add(buttons, 0, wxEXPAND | wxALL, 5);
    panel->SetSizer(layout);
    SetAffirmativeId(wxID_OK);
    SetEscapeId(wxID_OK);

    key_field->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { on_save_key(); });
    save_key_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_save_key(); });
    remove_key_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_remove_key(); });
    choose_folder_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_choose_output_folder(); });
    // The focus is set through CallAfter, once the show event has been dealt with, so that it is
    // not overridden while the dialog is still appearing.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown()) CallAfter([this] { key_field->SetFocus(); });
    });
}

void OptionsDialog::on_save_key() {
    const std::string value = trimmed(key_field->GetValue().utf8_string());
    // Tested after trimming, so nothing is stored when no text is left, and a key already saved
    // stays as it is.
    if (value.empty()) {
        owner_.prompts().message_box(this, "Enter an Auphonic API key before saving.", "API key not saved",
                                     Prompts::Style::error);
        key_field->SetFocus();
        return;
    }
    try {
        save_api_key(value);
    } catch (const std::exception& error) {
        owner_.prompts().message_box(this, std::string("Could not save the API key: ") + error.what(),
                                     "API key not saved", Prompts::Style::error);
        return;
    }
    owner_.session().api_key = value;
    // The typed key does not stay in the field once it is stored; the hint takes its place.
    key_field->ChangeValue(wxString());
    key_field->SetHint(KEY_HINT);
    owner_.set_status("API key saved securely. Loading presets now.");
    // Runs as soon as the event loop is idle, in front of this dialog. A call
    // queued on the owner's window dies with it.
    SectionHost* owner = &owner_;
    // The lambda holds the owner and not this dialog, which may already be closed and destroyed
    // when the call runs.
    owner_.window().CallAfter([owner] { owner->load_all_presets(); });
}

void OptionsDialog::on_remove_key() {
    const auto answer = owner_.prompts().message_box(
        this, "Remove the saved Auphonic API key for your user account on this computer?", "Confirm removal",
        Prompts::Style::warning_yes_no);
    // Any answer other than yes keeps the key, both stored and in the session.
    if (answer != Prompts::Answer::yes) return;
    try {
        delete_api_key();
    } catch (const std::exception& error) {
        // The key file is still there and would be read at the next start, so
        // the key is not dropped from memory either: nothing pretends success.
        owner_.prompts().message_box(this, std::string("Could not remove the saved API key: ") + error.what(),
                                     "API key not removed", Prompts::Style::error);
        return;
    }
    owner_.session().api_key.reset();
    // Clears the hint set by the constructor or by on_save_key(), which would otherwise still
    // claim a saved key.
    key_field->SetHint(wxString());
    owner_.set_status("Saved API key removed.");
    key_field->SetFocus();
}

void OptionsDialog::on_choose_output_folder() {
    const auto folder =
        owner_.prompts().choose_folder(this, "Choose outputs folder", owner_.session().output_folder);
    // No folder was chosen, so the setting, the session and the field all stay as they are.
    if (!folder) return;
    try {
        save_output_folder(*folder);
    } catch (const std::exception& error) {
        owner_.prompts().message_box(
            this, std::string("Could not save the outputs folder setting: ") + error.what(),
            "Options not saved", Prompts::Style::error);
        return;
    }
    // Reached only after the folder was stored, so the setting, the session and the field change
    // together.
    owner_.session().output_folder = *folder;
    folder_field->ChangeValue(wx(folder->string()));
    owner_.set_status("Outputs folder saved as " + folder->string() + ".");
    choose_folder_button->SetFocus();
}

void OptionsDialog::on_announcements_chosen() {
    // The labels were built from announcement_modes(), one for each mode in the same order, so the
    // selected position indexes it directly.
    const AnnouncementMode chosen = announcement_modes()[selected_index(announcements_choice)];
    try {
        save_announcement_mode(chosen);
    } catch (const std::exception& error) {
        owner_.prompts().message_box(
            this, std::string("Could not save the screen reader announcements setting: ") + error.what(),
            "Options not saved", Prompts::Style::error);
        // The choice shows what is in force: the stored one.
        announcements_choice->SetSelection(mode_index(load_announcement_mode()));
        announcements_choice->SetFocus();
    }
}

}  // namespace tarnwick
