/*
 * Lays out a read-only text field above a Close button and, on request, a Copy button with a line
 * for its result. The button and Alt+C both end in on_copy, which puts the whole text on the
 * clipboard, then shows and announces how that went. Escape is caught ahead of the focused
 * control, so it ends the dialog wherever the focus is.
 */
#include "ui/reading_dialog.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/dialog_focus.h"
#include "ui/naming.h"
#include "ui/notify.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

const char* const TEXT_HELP = "Read with Arrow keys. Press Control+A then Control+C to copy all text.";
const char* const COPY_HELP =
    "Copies all the information in this window, including the version and running location. You do not need "
    "to "
    "select the text first. Press Control+V to paste it into a message or document.";

}  // namespace

ReadingDialog::ReadingDialog(wxWindow* parent, const std::string& title, const std::string& text,
                             bool allow_copy)
    : wxDialog(parent, wxID_ANY, wx(title), wxDefaultPosition, wxSize(700, 440),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    present_as_dialog(this);
    auto* panel = new wxPanel(this);
    panel->SetName(wxString());
    auto* layout = new wxBoxSizer(wxVERTICAL);

    text_ =
        named_text_control(panel, title, TEXT_HELP, wx(text), wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
    layout->Add(text_, 1, wxEXPAND | wxALL, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    if (allow_copy) {
        // Stays null unless copying is allowed; on_copy writes to it, so the button and shortcut
        // that lead there are set up only in this branch.
        copy_result_ = new wxStaticText(panel, wxID_ANY, wxString());
        layout->Add(copy_result_, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
        auto* copy = name(new wxButton(panel, wxID_COPY, "Copy"), "Copy", COPY_HELP);
        set_control_shortcut(copy, "Alt+C");
        buttons->Add(copy, 0, wxRIGHT, 8);
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { on_copy(); }, wxID_COPY);
        // An accelerator arrives as a menu event and a click as a button event, so the one
        // identifier needs both bindings.
        Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { on_copy(); }, wxID_COPY);
        wxAcceleratorEntry entry(wxACCEL_ALT, 'C', wxID_COPY);
        SetAcceleratorTable(wxAcceleratorTable(1, &entry));
    }
    close_ = name(new wxButton(panel, wxID_CANCEL, "Close"), "Close report");
    buttons->Add(close_);
    layout->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);

    panel->SetSizer(layout);
    Bind(wxEVT_CHAR_HOOK, &ReadingDialog::on_key, this);
    // Focused once the window is shown: focused before, the field's
    // description was heard ahead of the window's name and again after it.
    focus_when_shown(this, text_);
}

void ReadingDialog::on_copy() {
    bool copied = false;
    if (wxTheClipboard->Open()) {
        // The clipboard takes ownership of the data object, so it must not be deleted here.
        copied = wxTheClipboard->SetData(new wxTextDataObject(text_->GetValue()));
        // Flushing keeps the text available for pasting after the program has exited.
        if (copied) wxTheClipboard->Flush();
        wxTheClipboard->Close();
    }
    if (!copied) wxLogError("Could not copy About information");
    const std::string message =
        copied ? "Copied to clipboard." : "Could not copy to the clipboard. Please try again.";
    copy_result_->SetLabelText(message);
    // The label was created empty, so the sizer has to give it room for the new text.
    copy_result_->GetParent()->Layout();
    notify(copy_result_, message);
}

void ReadingDialog::on_key(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
        EndModal(wxID_CANCEL);
        return;
    }
    // Without this the Arrow keys and Control+C would never reach the text field.
    event.Skip();
}

}  // namespace tarnwick
