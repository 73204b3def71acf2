#pragma once

// The Command Centre: every action of the main window in one searchable list.
// Built for one opening; the caller runs the chosen command after the dialog
// is gone. GUI thread only.

#include <wx/dialog.h>
#include <wx/timer.h>

#include <vector>

#include "help/command_search.h"

class wxButton;
class wxKeyEvent;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

namespace tarnwick {

class CommandCentreDialog : public wxDialog {
public:
    CommandCentreDialog(wxWindow* parent, std::vector<Command> commands);

    // After a modal run that ended with wxID_OK, the command to run; nullptr
    // otherwise. Valid while the dialog lives.
    const Command* selected_command() const { return chosen_; }

    wxTextCtrl* search_field() const { return search_; }
    wxListBox* command_list() const { return list_; }
    wxStaticText* count_line() const { return count_; }
    wxButton* run_button() const { return run_; }

private:
    void filter();
    // The command selected in the list, or nullptr.
    const Command* listed_selection() const;
    void update_run_button();
    // Announces the number of matches and the selected one.
    void say_matches();
    // Ends with wxID_OK when an available command is selected.
    void accept();
    void on_key(wxKeyEvent& event);

    std::vector<Command> commands_;
    std::vector<const Command*> matches_;
    const Command* chosen_ = nullptr;
    wxTextCtrl* search_ = nullptr;
    wxListBox* list_ = nullptr;
    wxStaticText* count_ = nullptr;
    wxButton* run_ = nullptr;
    wxTimer typing_pause_;
};

}  // namespace tarnwick
