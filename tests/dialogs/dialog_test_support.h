#pragma once

// Playing the user's part in the settings dialogs: choosing an entry as the
// keyboard does (selection plus the choice event), and answering the modal
// opening through the scripted prompts.

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/dialog.h>

#include <functional>
#include <string>

#include "support/scripted_prompts.h"

namespace tarnwick::testing {

// Selects the entry labelled `label` and sends the choice event a user's
// change sends. Fails the current test when there is no such entry.
inline void choose(wxChoice* choice, const std::string& label) {
    const int index = choice->FindString(wxString::FromUTF8(label), true);
    ASSERT_NE(index, wxNOT_FOUND) << "No entry \"" << label << "\" in " << choice->GetName();
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    event.SetString(choice->GetString(static_cast<unsigned>(index)));
    choice->GetEventHandler()->ProcessEvent(event);
}

// The labels of all entries of `choice`.
inline std::vector<std::string> entries_of(const wxChoice* choice) {
    std::vector<std::string> labels;
    for (unsigned index = 0; index < choice->GetCount(); ++index) {
        labels.push_back(choice->GetString(index).utf8_string());
    }
    return labels;
}

// Queues one opening of a dialog: `act` plays the user's changes, then the
// dialog ends with `result` (wxID_OK or wxID_CANCEL).
template <class Dialog>
void queue_opening(ScriptedPrompts& prompts, std::function<void(Dialog&)> act, int result = wxID_OK) {
    prompts.dialog_answers.push_back([act = std::move(act), result](wxDialog& shown) {
        act(dynamic_cast<Dialog&>(shown));
        return result;
    });
}

}  // namespace tarnwick::testing

namespace tarnwick::testing {

// Presses the dialog's button `id` (wxID_OK, wxID_CANCEL) as a click does,
// through the toolkit's own handling of the standard buttons.
inline void press(wxDialog& dialog, int id) {
    wxWindow* button = dialog.FindWindow(id);
    ASSERT_NE(button, nullptr) << "No button with id " << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

}  // namespace tarnwick::testing
