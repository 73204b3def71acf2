// The audition result dialog for the screen-reader test: it opens at once on
// a short generated sample with a report, as an audition shows it, with the
// program's help keys installed. When it closes, "APPLY" or "CANCEL" is
// printed and the program ends.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "audition/audition_result_dialog.h"
#include "platform/screen_reader_speech.h"
#include "record_texts/audition_text.h"
#include "ui/context_help.h"
#include "ui/naming.h"
#include "ui/window_identity.h"
#include "ui/wx_prompts.h"

namespace {

// One second of silence, 16-bit mono at 8 kHz.
void write_sample(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as given on every platform. The stream closes when the function
    // returns, so the file is complete on disk before the caller goes on to build the window.
    std::ofstream out(path, std::ios::binary);
    const unsigned char header[44] = {'R', 'I', 'F',  'F',  0x24, 0x3E, 0,    0,    'W',  'A', 'V',
                                      'E', 'f', 'm',  't',  ' ',  16,   0,    0,    0,    1,   0,
                                      1,   0,   0x40, 0x1F, 0,    0,    0x80, 0x3E, 0,    0,   2,
                                      0,   16,  0,    'd',  'a',  't',  'a',  0,    0x3E, 0,   0};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out << std::string(16000, '\0');
}

class DemoFrame : public wxFrame {
public:
    explicit DemoFrame(std::filesystem::path sample)
        : wxFrame(nullptr, wxID_ANY, "Tarnwick"), sample_(std::move(sample)) {
        // wxWidgets names a frame "frame" and a panel "panel" by default; both names are emptied
        // here.
        SetName(wxString());
        auto* panel = new wxPanel(this);
        panel->SetName(wxString());
        button_ = tarnwick::name(new wxButton(panel, wxID_ANY, "Audition singletrack settings"),
                                 "Audition singletrack settings");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(button_, 0, wxALL, 5);
        panel->SetSizer(sizer);
        button_->SetFocus();
    }

    void open() {
        tarnwick::WxPrompts prompts;
        int answer = wxID_CANCEL;
        {
            // The dialog lives in its own block, so it is destroyed before the answer is printed
            // and the frame closes. The prompts are declared outside the block because the dialog
            // is handed them and they must outlive it.
            tarnwick::AuditionResultDialog dialog(
                this, sample_, tarnwick::audition_report(180, false, "singletrack"), prompts);
            answer = prompts.show_modal(dialog);
            dialog.stop_quietly();
        }
        // Only wxID_APPLY counts as applying; every other way out of the dialog prints "CANCEL".
        std::printf("%s\n", answer == wxID_APPLY ? "APPLY" : "CANCEL");
        // Output to a pipe is buffered in blocks, so without the flush a waiting reader would see
        // the line only at exit.
        std::fflush(stdout);
        // The forced close cannot be vetoed. With the last top-level window gone, the event loop
        // ends and OnExit runs.
        Close(true);
    }

private:
    std::filesystem::path sample_;
    wxButton* button_ = nullptr;
};

class DemoApp : public wxApp {
public:
    bool OnInit() override {
        // SetActiveTarget hands back the previous target, which the caller must delete. Log
        // messages then go to stderr and not to a message box that would take the focus.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        tarnwick::install_window_identity(*this);
        filter_ = new tarnwick::GlobalContextHelpFilter(std::make_unique<tarnwick::WxPrompts>());
        wxEvtHandler::AddFilter(filter_);
        tarnwick::platform::install_screen_reader_speech();
        // The process id in the name keeps two runs at the same time from sharing a sample.
        sample_ = std::filesystem::temp_directory_path() /
                  ("tarnwick-audition-demo-" + std::to_string(getpid()) + ".wav");
        write_sample(sample_);
        auto* frame = new DemoFrame(sample_);
        frame->Show();
        frame->Raise();
        // open() blocks until its dialog closes, so it is queued for the main loop; called
        // directly it would keep OnInit from returning.
        frame->CallAfter([frame] { frame->open(); });
        return true;
    }
    int OnExit() override {
        std::error_code ignored;
        // With an error code the removal does not throw, so the clean-up below runs even if the
        // file is already gone.
        std::filesystem::remove(sample_, ignored);
        // The filter chain holds a bare pointer and does not own it, so the filter must leave the
        // chain before it is deleted.
        wxEvtHandler::RemoveFilter(filter_);
        delete filter_;
        tarnwick::remove_window_identity(*this);
        return wxApp::OnExit();
    }

private:
    tarnwick::GlobalContextHelpFilter* filter_ = nullptr;
    std::filesystem::path sample_;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(DemoApp);

int main(int argc, char** argv) {
    // This must come before wxEntry, which starts the toolkit and runs OnInit; hence the app macro
    // that leaves main to this file.
    tarnwick::prepare_window_identity();
    return wxEntry(argc, argv);
}
