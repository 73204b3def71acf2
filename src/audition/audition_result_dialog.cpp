/*
 * Builds the dialog that presents an audition's report and plays its sample. The buttons lead to
 * on_play and on_stop, which turn a std::runtime_error into a message box and then bring the focus
 * back to the button that was pressed. Closing is left to the modal loop, whose result tells the
 * caller which way the user went.
 */
#include "audition/audition_result_dialog.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <stdexcept>

#include "base/auphonic_error.h"
#include "excerpts/wav_excerpt.h"
#include "ui/dialog_focus.h"
#include "ui/naming.h"
#include "ui/prompts.h"
#include "ui/wx_text.h"

namespace tarnwick {

namespace {

const char* const PLAYBACK_CAPTION = "Audition playback";

}  // namespace

AuditionResultDialog::AuditionResultDialog(wxWindow* parent, const std::filesystem::path& audition,
                                           const std::string& report, Prompts& prompts,
                                           std::unique_ptr<platform::AudioPlayer> player)
    : wxDialog(parent, wxID_ANY, "Audition result", wxDefaultPosition, wxSize(680, 430),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      audition_(audition),
      prompts_(prompts),
      player_(std::move(player)) {
    present_as_dialog(this);
    auto* panel = new wxPanel(this);
    panel->SetName(wxString());
    auto* layout = new wxBoxSizer(wxVERTICAL);

    report_ = named_text_control(panel, "Audition result report", "", wx(report),
                                 wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
    // The proportion of 1 gives the report the extra height when the dialog is resized; the button
    // row keeps its own.
    layout->Add(report_, 1, wxEXPAND | wxALL, 8);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Buttons join the row in the order of these calls, which is also their tab order.
    auto button = [&](wxWindowID id, const char* label) {
        auto* made = name(new wxButton(panel, id, label), label);
        row->Add(made, 0, wxRIGHT, 8);
        return made;
    };
    play_ = button(wxID_ANY, "Play audition");
    stop_ = button(wxID_ANY, "Stop audition");
    accept_ = button(wxID_APPLY, "Use settings and process full production");
    return_ = button(wxID_CANCEL, "Return to settings");
    layout->Add(row, 0, wxALL, 8);
    panel->SetSizer(layout);

    // Escape acts as the cancel button. That button needs no handler, as wxDialog itself ends the
    // modal loop for wxID_CANCEL; for wxID_APPLY it does not, hence the explicit EndModal below.
    SetEscapeId(wxID_CANCEL);
    play_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_play(); });
    stop_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_stop(); });
    accept_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_APPLY); });
    focus_when_shown(this, report_);
    report_->SetFocus();
}

void AuditionResultDialog::on_play() {
    try {
        // Checked at every press, since the file may have changed or gone since the dialog opened.
        validate_audition_audio(audition_);
        player_->play(audition_);
    } catch (const std::runtime_error& error) {  // AuphonicError too
        prompts_.message_box(this, std::string("The audition could not be played. ") + error.what(),
                             PLAYBACK_CAPTION, Prompts::Style::error);
        back_from_box(play_);
    }
}

void AuditionResultDialog::on_stop() {
    try {
        player_->stop();
    } catch (const std::runtime_error& error) {
        prompts_.message_box(this, std::string("The audition could not be stopped. ") + error.what(),
                             PLAYBACK_CAPTION, Prompts::Style::error);
        back_from_box(stop_);
    }
}

void AuditionResultDialog::back_from_box(wxWindow* button) {
    // Without a window manager the dialog does not become active again by
    // itself, and the screen reader presents only the active window.
    Raise();
    _restore_focus(button);
}

void AuditionResultDialog::stop_quietly() {
    try {
        player_->stop();
    } catch (const std::runtime_error&) {
        // The dialog is gone; nobody is left to tell.
    }
}

}  // namespace tarnwick
