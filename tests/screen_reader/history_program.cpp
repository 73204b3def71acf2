// The real program's main window for the screen-reader check of History,
// connected to the local test service with a saved key and three finished
// productions, newest "Morning show", then "Interview" and "Old episode".
#include <wx/app.h>
#include <wx/log.h>

#include <memory>

#include "app/main_frame.h"
#include "fakes/fake_auphonic.h"
#include "platform/screen_reader_speech.h"
#include "ui/window_identity.h"

namespace {

using tarnwick::testing::FakeAuphonic;

class HistoryApp : public wxApp {
public:
    bool OnInit() override {
        delete wxLog::SetActiveTarget(new wxLogStderr);
        if (argc != 2) {
            wxLogError("Usage: history_program WORK_FOLDER");
            return false;
        }
        const std::filesystem::path work = argv[1].utf8_string();
        tarnwick::install_window_identity(*this);
        tarnwick::platform::install_screen_reader_speech();

        service_ = std::make_unique<FakeAuphonic>(work / "service");
        for (const char* title : {"Old episode", "Interview", "Morning show"}) {
            service_->add_done_production(title, "show.mp3", 1000);
        }

        auto* frame = new tarnwick::MainFrame(true);
        tarnwick::Session& session = frame->session();
        session.service_endpoint = {service_->api_base(), service_->ca_file().string()};
        session.output_folder = work / "outputs";
        session.api_key = "history-key";
        frame->Show();
        frame->Raise();
        SetTopWindow(frame);
        return true;
    }

    int OnExit() override {
        tarnwick::remove_window_identity(*this);
        return wxApp::OnExit();
    }

private:
    std::unique_ptr<FakeAuphonic> service_;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(HistoryApp);

int main(int argc, char** argv) {
    tarnwick::prepare_window_identity();
    return wxEntry(argc, argv);
}
