/*
 * Builds a modal box entirely in its constructor: an icon and wrapped text above a right-aligned
 * row of buttons, all children of one panel. The chosen button set decides the affirmative,
 * default and escape buttons, and dismiss_id supplies the last of these. The identifier of the
 * button that ends the box is what ShowModal returns.
 */
#include "ui/message_box.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "platform/window_role.h"
#include "ui/naming.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

constexpr int MESSAGE_BOX_WRAP_WIDTH = 440;

wxArtID art_of(MessageBox::Icon icon) {
    switch (icon) {
        case MessageBox::Icon::information:
            return wxART_INFORMATION;
        case MessageBox::Icon::question:
            return wxART_QUESTION;
        case MessageBox::Icon::warning:
            return wxART_WARNING;
        case MessageBox::Icon::error:
            return wxART_ERROR;
    }
    // Reached only by a value outside the enumeration.
    return wxART_INFORMATION;
}

}  // namespace

int MessageBox::dismiss_id(Buttons buttons) {
    switch (buttons) {
        case Buttons::ok:
            return wxID_OK;
        case Buttons::ok_cancel:
            return wxID_CANCEL;
        case Buttons::yes_no:
            return wxID_NO;
        case Buttons::yes_no_cancel:
            return wxID_CANCEL;
    }
    return wxID_CANCEL;
}

MessageBox::MessageBox(wxWindow* parent, const std::string& message, const std::string& caption,
                       Buttons buttons, Icon icon)
    : wxDialog(parent, wxID_ANY, wx(caption), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    present_as_dialog(this, platform::WindowRole::alert);
    auto* panel = new wxPanel(this);
    panel->SetName(wxString());

    auto* text = new wxStaticText(panel, wxID_ANY, wxString());
    // SetLabelText keeps an ampersand in the message as a character; passed to the constructor, it
    // would be taken for a mnemonic.
    text->SetLabelText(wx(message));
    // Wrapped before the sizers measure it, so a long message grows the box downwards, not
    // sideways.
    text->Wrap(MESSAGE_BOX_WRAP_WIDTH);
    // Read as the box's own text, never as the name of the first button.
    introduction_text(text);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(new wxStaticBitmap(panel, wxID_ANY, wxArtProvider::GetBitmap(art_of(icon), wxART_MESSAGE_BOX)),
              0, wxALL, 10);
    body->Add(text, 1, wxALL | wxALIGN_CENTER_VERTICAL, 10);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto add_button = [&](int id, const char* label) {
        auto* button = new wxButton(panel, id, label);
        // Named without the menu codes, so "&Yes" on screen is "Yes" to a screen reader.
        reliable_name(button, wxStripMenuCodes(label).utf8_string());
        row->Add(button, 0, wxLEFT, 8);
        return button;
    };
    wxButton* first = nullptr;
    if (buttons == Buttons::yes_no || buttons == Buttons::yes_no_cancel) {
        first = add_button(wxID_YES, "&Yes");
        add_button(wxID_NO, "&No");
        if (buttons == Buttons::yes_no_cancel) add_button(wxID_CANCEL, "Cancel");
        // A plain dialog only ends itself for OK and Cancel.
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent& event) { EndModal(event.GetId()); }, wxID_YES);
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent& event) { EndModal(event.GetId()); }, wxID_NO);
        SetAffirmativeId(wxID_YES);
    } else {
        first = add_button(wxID_OK, "OK");
        if (buttons == Buttons::ok_cancel) add_button(wxID_CANCEL, "Cancel");
    }
    // A Yes/No box has no Cancel, and by default the toolkit would then send Escape to the
    // affirmative button, here Yes.
    SetEscapeId(dismiss_id(buttons));
    // The first button added, Yes or OK, is both the default and the one focused at the end, so
    // Enter accepts.
    first->SetDefault();

    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(body, 1, wxEXPAND);
    layout->Add(row, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 10);
    panel->SetSizer(layout);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(outer);
    CentreOnParent();

    first->SetFocus();
}

}  // namespace tarnwick
