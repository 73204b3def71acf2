/*
 * Shows one account as a scrolled column of read-only text fields with an OK button, and steers
 * the keyboard focus through them by hand. The constructor turns the entries from account_fields()
 * into controls and stores them in fields_ in display order. on_key() rebuilds the Tab cycle from
 * fields_ and ok_ at each key press, so a control added to the panel stays outside the cycle until
 * it is put in there too. The first field takes the focus, which needs account_fields() to return
 * at least one entry.
 */
#include "reports/account_dialog.h"

#include <wx/button.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "record_texts/report_text.h"
#include "ui/dialog_focus.h"
#include "ui/naming.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

constexpr int WRAP_WIDTH = 650;

}  // namespace

AccountDialog::AccountDialog(wxWindow* parent, const nlohmann::json& account)
    : wxDialog(parent, wxID_ANY, "Account information", wxDefaultPosition, wxSize(720, 650),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    present_as_dialog(this);
    auto* panel = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
    panel->SetName(wxString());
    panel->SetScrollRate(0, 10);
    auto* layout = new wxBoxSizer(wxVERTICAL);

    auto* intro = new wxStaticText(panel, wxID_ANY,
                                   "Use Tab and Shift+Tab to read each item. Press Escape to close.\n"
                                   "Open Account information again to refresh the figures.");
    intro->Wrap(WRAP_WIDTH);
    layout->Add(introduction_text(intro), 0, wxEXPAND | wxALL, 8);

    for (const AccountField& field : account_fields(account)) {
        wxTextCtrl* text = named_text_control(panel, field.label, field.help, wx(field.value), wxTE_READONLY);
        add_labeled(panel, layout, wx(field.label + ":"), text);
        fields_.push_back(text);
    }

    // Carries wxID_CANCEL under the label OK, so wxDialog's own handling closes the window on a
    // click and no button handler is bound here.
    ok_ = name(new wxButton(panel, wxID_CANCEL, "&OK"), "OK");
    // Its own help: the table's "OK" speaks of a settings window's choices.
    set_context_help_text(ok_, "Closes the account information and returns to the app.");
    layout->Add(ok_, 0, wxALIGN_RIGHT | wxALL, 8);
    SetEscapeId(wxID_CANCEL);

    panel->SetSizer(layout);
    panel->FitInside();
    Bind(wxEVT_CHAR_HOOK, &AccountDialog::on_key, this);
    focus_when_shown(this, fields_.front());
    fields_.front()->SetFocus();
}

void AccountDialog::on_key(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        EndModal(wxID_CANCEL);
        return;
    }
    const int modifiers = event.GetModifiers();
    // Other keys, and Tab with Ctrl or Alt, go on through Skip(); without it the hook would
    // swallow them.
    if (key != WXK_TAB || (modifiers != wxMOD_NONE && modifiers != wxMOD_SHIFT)) {
        event.Skip();
        return;
    }
    // The cycle: the six fields, then OK; wrapping at both ends.
    std::vector<wxWindow*> cycle(fields_.begin(), fields_.end());
    cycle.push_back(ok_);
    const bool backwards = modifiers == wxMOD_SHIFT;
    const auto at = std::find(cycle.begin(), cycle.end(), wxWindow::FindFocus());
    std::size_t next = 0;
    if (at == cycle.end()) {
        next = backwards ? fields_.size() - 1 : 0;
    } else {
        const std::size_t index = std::size_t(at - cycle.begin());
        // Adding the size before taking 1 away keeps the unsigned index from wrapping: with 7
        // stops, Shift+Tab on index 0 gives (0 + 7 - 1) % 7 = 6, the OK button, and Tab on 6 gives
        // 0.
        next = backwards ? (index + cycle.size() - 1) % cycle.size() : (index + 1) % cycle.size();
    }
    cycle[next]->SetFocus();
}

}  // namespace tarnwick
