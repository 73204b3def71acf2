#pragma once

#include <wx/dialog.h>

class wxButton;
class wxChoice;
class wxTextCtrl;

namespace tarnwick {

class SectionHost;

// The preferences window: saves or removes the API key, chooses the outputs
// folder and, where the platform has a choice (Windows), how screen readers
// are told about messages. Each change is stored, and takes effect in the owner, at the moment
// of the action; closing stores nothing. The saved key is never shown.
// Created for one opening by the main window, which destroys it; the host
// outlives it. GUI thread only; handlers report failures in message boxes
// (through the host's prompts) and never throw.
class OptionsDialog : public wxDialog {
public:
    explicit OptionsDialog(SectionHost& owner);

    // Save button and Enter in the key field.
    void on_save_key();
    void on_remove_key();
    void on_choose_output_folder();
    void on_announcements_chosen();

    wxTextCtrl* key_field = nullptr;
    wxButton* save_key_button = nullptr;
    wxButton* remove_key_button = nullptr;
    wxTextCtrl* folder_field = nullptr;
    wxButton* choose_folder_button = nullptr;
    // "Screen reader announcements"; nullptr where the platform offers no choice.
    wxChoice* announcements_choice = nullptr;
    wxButton* close_button = nullptr;

private:
    SectionHost& owner_;
};

}  // namespace tarnwick
