#pragma once

#include <wx/dialog.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio_player.h"

class wxButton;
class wxTextCtrl;

namespace tarnwick {

class Prompts;

// Shows what an audition covers and plays the processed sample. Ends with
// wxID_APPLY ("Use settings and process full production") or wxID_CANCEL
// ("Return to settings", Escape, the close box). The sound stops when the
// dialog is destroyed. Shown modally and destroyed by its caller; `prompts`
// outlives it. GUI thread only.
class AuditionResultDialog : public wxDialog {
public:
    AuditionResultDialog(wxWindow* parent, const std::filesystem::path& audition, const std::string& report,
                         Prompts& prompts,
                         std::unique_ptr<platform::AudioPlayer> player = platform::make_audio_player());

    // Plays the sample from its beginning; an unreadable sample or a failed
    // start is explained in a message box.
    void on_play();
    // Stops the sound; a failure is explained in a message box.
    void on_stop();
    // Stops the sound and ignores any failure: the dialog has closed.
    void stop_quietly();

    wxTextCtrl* report_field() const { return report_; }
    wxButton* play_button() const { return play_; }
    wxButton* stop_button() const { return stop_; }
    wxButton* accept_button() const { return accept_; }
    wxButton* return_button() const { return return_; }

private:
    // Returns to the dialog after a message box, with the focus on `button`.
    void back_from_box(wxWindow* button);

    std::filesystem::path audition_;
    Prompts& prompts_;
    std::unique_ptr<platform::AudioPlayer> player_;
    wxTextCtrl* report_ = nullptr;
    wxButton* play_ = nullptr;
    wxButton* stop_ = nullptr;
    wxButton* accept_ = nullptr;
    wxButton* return_ = nullptr;
};

}  // namespace tarnwick
