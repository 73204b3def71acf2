// The real program's main window for the screen-reader journey test, connected
// to the local test service: a saved key, one preset, a recording to choose,
// short waits between status polls. Every request the service receives is
// appended to the file named by the first argument, so the test can tell what
// an answer to a question sent. A file "slow-presets" written into the work
// folder, holding milliseconds, makes the service answer the next request for
// the presets that much later.
#include <wx/app.h>
#include <wx/log.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "app/main_frame.h"
#include "fakes/fake_auphonic.h"
#include "platform/screen_reader_speech.h"
#include "runs/journal.h"
#include "ui/window_identity.h"

namespace {

using tarnwick::testing::FakeAuphonic;

// A batch of four that an earlier session was killed in: the first two files
// done, the last two never sent.
void plant_interrupted_batch(const std::filesystem::path& work) {
    const std::filesystem::path recordings = work / "recordings";
    std::filesystem::create_directories(recordings);
    std::vector<std::filesystem::path> files;
    for (const char* name : {"take1.wav", "take2.wav", "take3.wav", "take4.wav"}) {
        files.push_back(recordings / name);
        std::ofstream(files.back(), std::ios::binary) << "RIFF" << std::string(4096, '\0');
    }
    tarnwick::Journal journal(tarnwick::journal_file());
    journal.begin_batch(
        {files, {}, "journey-preset", nlohmann::json::object(), std::nullopt, work / "outputs"});
    for (std::size_t index = 0; index < 2; ++index) {
        const std::string saved = (work / "outputs" / files[index].stem()).string() + ".mp3";
        journal.finish_batch_file(index, {false, "", {saved}, {}});
    }
}

class JourneyApp : public wxApp {
public:
    bool OnInit() override {
        delete wxLog::SetActiveTarget(new wxLogStderr);
        if (argc != 3) {
            wxLogError("Usage: journey_program REQUEST_LOG WORK_FOLDER");
            return false;
        }
        request_log_ = argv[1].utf8_string();
        const std::filesystem::path work = argv[2].utf8_string();
        tarnwick::install_window_identity(*this);
        tarnwick::platform::install_screen_reader_speech();

        service_ = std::make_unique<FakeAuphonic>(work / "service");
        service_->set_presets(nlohmann::json::array(
            {{{"uuid", "journey-preset"}, {"preset_name", "Journey interviews"}, {"is_multitrack", false}}}));

        // A production an earlier session left unfinished, done at the service
        // meanwhile: the window asks about it as it starts.
        const bool unfinished = wxGetEnv("TARNWICK_JOURNEY_UNFINISHED", nullptr);
        if (unfinished) {
            const std::string uuid = service_->add_done_production("Evening show", "evening.mp3", 1000);
            tarnwick::Journal(tarnwick::journal_file())
                .record({uuid, "Evening show", "Singletrack", work / "outputs",
                         tarnwick::JournalState::started, std::nullopt});
        }

        if (wxGetEnv("TARNWICK_JOURNEY_INTERRUPTED_BATCH", nullptr)) plant_interrupted_batch(work);
        // The first recording's upload loses its connection part of the way.
        if (wxGetEnv("TARNWICK_JOURNEY_CUT_UPLOAD", nullptr)) service_->cut_next_upload(2000);
        // Every attempt of the first recording's upload loses its connection.
        if (wxGetEnv("TARNWICK_JOURNEY_UPLOAD_LOST", nullptr)) service_->cut_next_upload(2000, 4);
        // The first output's download loses its connection part of the way.
        if (wxGetEnv("TARNWICK_JOURNEY_CUT_DOWNLOAD", nullptr)) service_->cut_next_download(400);

        slow_presets_file_ = work / "slow-presets";

        // A recording the service keeps processing until the test writes the
        // file "release" into the work folder.
        wxString held;
        if (wxGetEnv("TARNWICK_JOURNEY_HOLD", &held)) {
            held_ = held.utf8_string();
            release_file_ = work / "release";
            service_->hold_processing(held_, true);
        }

        auto* frame = new tarnwick::MainFrame(true);
        tarnwick::Session& session = frame->session();
        session.service_endpoint = {service_->api_base(), service_->ca_file().string()};
        session.output_folder = work / "outputs";
        session.input_folder = work / "recordings";
        // Long enough for the progress messages to be heard before the window closes.
        session.poll_wait_step = std::chrono::milliseconds(300);
        // Short waits between the lost uploads' attempts: how each is said,
        // not how long it lasts, is heard. The last is longer than the
        // progress window's hold, so the window opens during it.
        if (wxGetEnv("TARNWICK_JOURNEY_UPLOAD_LOST", nullptr))
            session.retry_waits = {std::chrono::seconds(2), std::chrono::seconds(2), std::chrono::seconds(6)};
        // Time enough to hear the retry and press Cancel during its wait.
        if (wxGetEnv("TARNWICK_JOURNEY_CUT_DOWNLOAD", nullptr))
            session.retry_waits = {std::chrono::seconds(10), std::chrono::seconds(10), std::chrono::seconds(10)};
        session.api_key = "journey-key";
        // Not under the question: it comes first.
        if (!unfinished)
            frame->CallAfter([frame] {
                frame->load_all_presets(tarnwick::PresetTarget::singletrack, std::nullopt, true);
            });
        // Started in the background (from a script, say) while the user
        // works in another program, which keeps the focus.
        if (wxGetEnv("TARNWICK_JOURNEY_BEHIND", nullptr)) {
            frame->ShowWithoutActivating();
        } else {
            frame->Show();
            frame->Raise();
        }
        SetTopWindow(frame);

        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { write_new_requests(); });
        request_timer_.SetOwner(this);
        request_timer_.Start(100);
        return true;
    }

    int OnExit() override {
        request_timer_.Stop();
        tarnwick::remove_window_identity(*this);
        return wxApp::OnExit();
    }

private:
    void slow_presets(long milliseconds) {
        service_->script("GET", "presets.json",
                         tarnwick::testing::Fault::stall(std::chrono::milliseconds(milliseconds)));
    }

    void write_new_requests() {
        if (std::filesystem::exists(slow_presets_file_)) {
            long milliseconds = 0;
            std::ifstream(slow_presets_file_) >> milliseconds;
            std::filesystem::remove(slow_presets_file_);
            slow_presets(milliseconds);
        }
        if (!held_.empty() && std::filesystem::exists(release_file_)) {
            service_->hold_processing(held_, false);
            held_.clear();
        }
        const auto requests = service_->requests();
        std::ofstream log(request_log_, std::ios::app);
        for (; written_ < requests.size(); ++written_) {
            log << requests[written_].method << ' ' << requests[written_].path << '\n';
        }
    }

    std::string request_log_;
    std::unique_ptr<FakeAuphonic> service_;
    wxTimer request_timer_;
    std::size_t written_ = 0;
    std::string held_;
    std::filesystem::path release_file_;
    std::filesystem::path slow_presets_file_;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(JourneyApp);

int main(int argc, char** argv) {
    tarnwick::prepare_window_identity();
    return wxEntry(argc, argv);
}
