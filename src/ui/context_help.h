#pragma once

// The help keys of every window: F1 opens the User Guide; Shift+F1 or
// Control+F1 (with or without Alt) opens the help for the focused control in
// a reading window and gives the control back its focus, choice and text
// selection afterwards. GUI thread only.

#include <wx/dialog.h>
#include <wx/eventfilter.h>

#include <memory>
#include <string>

class wxTextCtrl;

namespace tarnwick {

class Prompts;

// The application-wide filter for the help keys. Registered by the
// application object after the window-identity filter and removed at exit;
// the registrant owns it.
class GlobalContextHelpFilter : public wxEventFilter {
public:
    // `prompts` (not null) reports a User Guide that cannot be opened.
    explicit GlobalContextHelpFilter(std::unique_ptr<Prompts> prompts);
    ~GlobalContextHelpFilter() override;

    int FilterEvent(wxEvent& event) override;

private:
    std::unique_ptr<Prompts> prompts_;
};

// Opens the context help window for `control` (nothing when null) and, once
// it has closed, restores the control's choice at once and its focus, caret
// and selection through the call-after queue.
void show_help(wxWindow* control);

// The reading window of the context help, titled "Help for {control_name}".
// Escape or Close ends it with wxID_CANCEL. Owned by the caller.
class ContextHelpDialog : public wxDialog {
public:
    ContextHelpDialog(wxWindow* parent, const std::string& control_name, const std::string& help_text);

    wxTextCtrl* text_field() const { return text_; }

private:
    wxTextCtrl* text_ = nullptr;
};

// Opens the User Guide with the desktop's program for HTML files, or says in
// a message box owned by `parent` (may be null) why it cannot.
void open_user_guide(wxWindow* parent, Prompts& prompts);

}  // namespace tarnwick
