#include "app/tarnwick_app.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/main_frame.h"
#include "platform/screen_reader_speech.h"
#include "ui/context_help.h"
#include "ui/window_identity.h"
#include "ui/wx_prompts.h"

namespace tarnwick {

TarnwickApp::TarnwickApp(bool auto_start) : auto_start_(auto_start) {}

bool TarnwickApp::OnInit() {
    // Failures of the accessibility plumbing are logged for the developer and
    // never put in front of the user.
    delete wxLog::SetActiveTarget(new wxLogStderr);

    install_window_identity(*this);
    context_help_filter = new GlobalContextHelpFilter(std::make_unique<WxPrompts>());
    wxEvtHandler::AddFilter(context_help_filter);
    platform::install_screen_reader_speech();

    auto* frame = new MainFrame(auto_start_);
    frame->Show();
    SetTopWindow(frame);
    return true;
}

int TarnwickApp::OnExit() {
    remove_event_filters();
    return wxApp::OnExit();
}

void TarnwickApp::remove_event_filters() {
    if (context_help_filter) {
        wxEvtHandler::RemoveFilter(context_help_filter);
        delete context_help_filter;
        context_help_filter = nullptr;
    }
    remove_window_identity(*this);
}

int run_interactive(int argc, char** argv) {
    auto* app = new TarnwickApp(true);
    wxApp::SetInstance(app);
    prepare_window_identity();
    int code = 1;
    if (wxEntryStart(argc, argv)) {
        try {
            if (app->CallOnInit()) {
                code = app->OnRun();
                app->OnExit();
            } else {
                code = 1;
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Tarnwick stopped: %s\n", error.what());
            code = 1;
        } catch (...) {
            std::fprintf(stderr, "Tarnwick stopped after an unknown error.\n");
            code = 1;
        }
        app->remove_event_filters();
        wxEntryCleanup();
    } else {
        // GTK says nothing when it cannot reach the display.
        std::fprintf(stderr,
                     "Tarnwick could not start: the graphical display could not be opened. "
                     "Check that DISPLAY or WAYLAND_DISPLAY names a running display.\n");
    }
    // Background workers may still be blocked on the network; they are not
    // waited for, and static destructors must not run underneath them.
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace tarnwick
