// A small window for the screen-reader test: a focused "Start" button and a
// status line. Pressing the button sets two status messages in quick
// succession through notify, as the main window's status line does; the
// focus stays on the button.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/announcement_area.h"
#include "platform/screen_reader_speech.h"
#include "ui/naming.h"
#include "ui/notify.h"
#include "ui/window_identity.h"

namespace {

class DemoFrame : public wxFrame {
public:
    DemoFrame() : wxFrame(nullptr, wxID_ANY, "Tarnwick") {
        SetName(wxString());
        auto* panel = new wxPanel(this);
        panel->SetName(wxString());
        auto* start = tarnwick::name(new wxButton(panel, wxID_ANY, "Start"), "Start");
        status_ = new wxStaticText(panel, wxID_ANY, "Ready.");
        tarnwick::name(status_, "Status summary");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(start, 0, wxALL, 5);
        sizer->Add(status_, 0, wxALL, 5);
        sizer->Add(tarnwick::platform::create_announcement_area(panel), 0, wxALL, 5);
        panel->SetSizer(sizer);
        start->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            // Back to back, as a worker's progress messages arrive.
            set_status("Upload finished for production one.");
            set_status("Processing complete. Three files downloaded.");
        });
        start->SetFocus();
    }

private:
    void set_status(const std::string& message) {
        status_->SetLabelText(wxString::FromUTF8(message));
        tarnwick::notify(status_, message);
    }

    wxStaticText* status_ = nullptr;
};

class DemoApp : public wxApp {
public:
    bool OnInit() override {
        delete wxLog::SetActiveTarget(new wxLogStderr);
        tarnwick::install_window_identity(*this);
        tarnwick::platform::install_screen_reader_speech();
        auto* frame = new DemoFrame();
        frame->Show();
        frame->Raise();
        return true;
    }
    int OnExit() override {
        tarnwick::remove_window_identity(*this);
        return wxApp::OnExit();
    }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(DemoApp);

int main(int argc, char** argv) {
    tarnwick::prepare_window_identity();
    return wxEntry(argc, argv);
}
