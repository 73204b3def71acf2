#pragma once

#include <wx/app.h>

namespace tarnwick {

// The application object. Installs the application-wide filters before the
// first window exists and removes them at the end.
class TarnwickApp : public wxApp {
public:
    explicit TarnwickApp(bool auto_start = true);

    bool OnInit() override;
    int OnExit() override;

    // Idempotent: runs from OnExit and again after the main loop.
    void remove_event_filters();

    bool auto_start() const { return auto_start_; }

    // Application-wide filter for the help keys, owned while registered;
    // empty while not registered.
    wxEventFilter* context_help_filter = nullptr;

private:
    bool auto_start_;
};

// Interactive mode: creates the application, runs the main loop and cleans up.
// Returns the process exit code.
int run_interactive(int argc, char** argv);

}  // namespace tarnwick
