#include "ui/context_help.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/control.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <filesystem>
#include <optional>
#include <utility>

#include "base/text_trim.h"
#include "help/context_help_text.h"
#include "platform/accessible_annotation.h"
#include "platform/shell_open.h"
#include "ui/naming.h"
#include "ui/notify.h"
#include "ui/prompts.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

constexpr const char* HELP_TEXT_HELP = "Read with Arrow keys. Press Escape to close.";

std::string heading_for(wxWindow* control) {
    std::string heading = trimmed(utf8(control->GetName()));
    if (heading.empty()) heading = trimmed(utf8(wxControl::RemoveMnemonics(control->GetLabel())));
    if (heading.empty()) heading = "focused control";
    return heading;
}

}  // namespace

GlobalContextHelpFilter::GlobalContextHelpFilter(std::unique_ptr<Prompts> prompts)
    : prompts_(std::move(prompts)) {}

GlobalContextHelpFilter::~GlobalContextHelpFilter() = default;

int GlobalContextHelpFilter::FilterEvent(wxEvent& event) {
    if (event.GetEventType() != wxEVT_KEY_DOWN) return Event_Skip;
    auto& key = static_cast<wxKeyEvent&>(event);
    if (key.GetKeyCode() != WXK_F1) return Event_Skip;
    if (key.ControlDown() || key.ShiftDown()) {
        show_help(wxWindow::FindFocus());
        return Event_Processed;
    }
    // Alt+F1 belongs to whatever window has the focus.
    if (key.AltDown()) return Event_Skip;
    open_user_guide(wxWindow::FindFocus(), *prompts_);
    return Event_Processed;
}

void show_help(wxWindow* control) {
    if (control == nullptr) return;
    const std::string heading = heading_for(control);
    const std::string help = context_description(control);

    // The help window takes the focus, and with it whatever the focus
    // handlers and the toolkit disturb: remember the choice and the text state.
    auto* choice = dynamic_cast<wxChoice*>(control);
    const int choice_index = choice != nullptr ? choice->GetSelection() : wxNOT_FOUND;
    const TextState text_state = noted_text_state(control);

    wxWeakRef<wxWindow> weak(control);
    {
        ContextHelpDialog dialog(wxGetTopLevelParent(control), heading, help);
        dialog.ShowModal();
    }

    if (choice != nullptr && weak && choice_index != wxNOT_FOUND) choice->SetSelection(choice_index);
    // After the help window's own focus events, so the restored selection is
    // the last word.
    wxTheApp->CallAfter(
        [weak, text_state] { _restore_focus(weak.get(), text_state.selection, text_state.insertion_point); });
}

ContextHelpDialog::ContextHelpDialog(wxWindow* parent, const std::string& control_name,
                                     const std::string& help_text)
    : wxDialog(parent, wxID_ANY, wx("Help for " + control_name), wxDefaultPosition, wxSize(720, 420),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetEscapeId(wxID_CANCEL);
    // Announced by its name alone; the help is read once, after the focus
    // has landed in it (as a window description it was heard twice).
    present_as_dialog(this);

    auto* panel = new wxPanel(this);
    panel->SetName(wxString());
    auto* layout = new wxBoxSizer(wxVERTICAL);
    // The title names the text, so its label stays hidden.
    text_ = named_text_control(panel, "Help for " + control_name, HELP_TEXT_HELP,
                               wx(context_help_text(control_name, help_text)),
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
    text_->SetInsertionPoint(0);
    layout->Add(text_, 1, wxEXPAND | wxALL, 10);
    auto* close = name(new wxButton(panel, wxID_CANCEL, "Close"), "Close help");
    layout->Add(close, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    panel->SetSizer(layout);

    const std::string body = trimmed(help_text);
    Bind(wxEVT_SHOW, [this, body](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown()) return;
        wxWeakRef<wxTextCtrl> text(text_);
        CallAfter([text, body] {
            if (!text) return;
            text->SetFocus();
            // The field reads its first line, the control's name, on focus;
            // the help itself follows once, unless the window has gone.
            notify(text.get(), body, [text] { return text && text->HasFocus(); });
        });
    });
}

void open_user_guide(wxWindow* parent, Prompts& prompts) {
    std::string error;
    try {
        const std::filesystem::path guide = user_guide_path();
        std::error_code missing;
        if (!std::filesystem::is_regular_file(guide, missing)) {
            error = std::string(USER_GUIDE_MISSING);
        } else {
            platform::open_with_default_program(guide);
        }
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    if (error.empty()) return;
    prompts.message_box(parent, "Could not open the User Guide. " + error, "User Guide",
                        Prompts::Style::error);
}

}  // namespace tarnwick
