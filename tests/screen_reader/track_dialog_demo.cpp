// The mix settings dialog for the screen-reader test: a small window whose
// only button opens it for two selected tracks, as the Multitrack page does,
// with the program's help keys installed. When the dialog closes the tracks'
// rows (or "Cancelled.") are printed; then the Tracks list shows them and
// the dialog opens again for the second track alone. Once that closes the
// list is rewritten in place as the Multitrack page does, the second row has
// the focus, the rows are printed again ("LIST: ...") and the program stays
// for the user to read the list.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdio>
#include <vector>

#include "choices/track_list.h"
#include "dialogs/track_settings_flows.h"
#include "platform/screen_reader_speech.h"
#include "ui/context_help.h"
#include "ui/naming.h"
#include "ui/readable_list.h"
#include "ui/window_identity.h"
#include "ui/wx_prompts.h"

namespace {

class DemoFrame : public wxFrame {
public:
    DemoFrame() : wxFrame(nullptr, wxID_ANY, "Tarnwick") {
        SetName(wxString());
        auto* panel = new wxPanel(this);
        panel->SetName(wxString());
        button_ = tarnwick::name(new wxButton(panel, wxID_ANY, "Mix settings for selected tracks"),
                                 "Mix settings for selected tracks");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(button_, 0, wxALL, 5);
        list_ = new tarnwick::ReadableList(panel, "Tracks", {{"Track and mix settings", 700}});
        sizer->Add(list_->shortcut_label(), 0, wxLEFT, 5);
        sizer->Add(list_, 1, wxEXPAND | wxALL, 5);
        panel->SetSizer(sizer);
        tarnwick::add_tracks(tracks_, {"/recordings/host.wav", "/recordings/guest.wav"});
        tracks_[0].role = "background";
        tracks_[1].role = "foreground";
        button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { open(); });
        button_->SetFocus();
    }

    void open() {
        tarnwick::WxPrompts prompts;
        const auto message = tarnwick::edit_mix_settings(this, tracks_, {0, 1}, prompts);
        std::printf("%s\n", message ? message->c_str() : "Cancelled.");
        for (const std::string& row : tarnwick::track_rows(tracks_)) std::printf("ROW: %s\n", row.c_str());
        std::fflush(stdout);
        if (!message) {
            Close(true);
            return;
        }
        list_->set_rows(tarnwick::track_rows(tracks_));
        CallAfter([this] { open_second(); });
    }

    void open_second() {
        tarnwick::WxPrompts prompts;
        const auto message = tarnwick::edit_mix_settings(this, tracks_, {1}, prompts);
        list_->update_rows(tarnwick::track_rows(tracks_));
        list_->select_rows({1}, 1);
        list_->SetFocus();
        std::printf("%s\n", message ? message->c_str() : "Cancelled.");
        for (const std::string& row : tarnwick::track_rows(tracks_)) std::printf("LIST: %s\n", row.c_str());
        std::fflush(stdout);
    }

private:
    wxButton* button_ = nullptr;
    tarnwick::ReadableList* list_ = nullptr;
    std::vector<tarnwick::Track> tracks_;
};

class DemoApp : public wxApp {
public:
    bool OnInit() override {
        delete wxLog::SetActiveTarget(new wxLogStderr);
        tarnwick::install_window_identity(*this);
        filter_ = new tarnwick::GlobalContextHelpFilter(std::make_unique<tarnwick::WxPrompts>());
        wxEvtHandler::AddFilter(filter_);
        tarnwick::platform::install_screen_reader_speech();
        auto* frame = new DemoFrame();
        frame->Show();
        frame->Raise();
        frame->CallAfter([frame] { frame->open(); });
        return true;
    }
    int OnExit() override {
        wxEvtHandler::RemoveFilter(filter_);
        delete filter_;
        tarnwick::remove_window_identity(*this);
        return wxApp::OnExit();
    }

private:
    tarnwick::GlobalContextHelpFilter* filter_ = nullptr;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(DemoApp);

int main(int argc, char** argv) {
    tarnwick::prepare_window_identity();
    return wxEntry(argc, argv);
}
