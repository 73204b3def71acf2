/*
 * Gives the program and its windows their identity: program-wide before and after the toolkit
 * starts, then window by window through an event filter that reacts to creation events. The
 * installed filters sit in a map keyed by application, which owns them while the toolkit's filter
 * list holds only raw pointers. Setting the environment variable to "0" skips preparation and
 * installation, but removal still works.
 */
#include "ui/window_identity.h"

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/log.h>
#include <wx/window.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/app_identity.h"
#include "platform/window_identity_platform.h"

namespace tarnwick {

namespace {

// Gives every new top-level window the program's window class; everything
// else about a window stays as the toolkit made it.
class WindowIdentity : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() != wxEVT_CREATE) return Event_Skip;
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (window == nullptr || !window->IsTopLevel()) return Event_Skip;
        // Caught here so that a failed identity does not travel up through the toolkit's event
        // dispatch.
        try {
            platform::apply_window_identity(window, APP_NAME);
        } catch (const std::exception& error) {
            report(error);
        }
        // Skipping lets the creation event go on to its normal handlers; the filter only watches.
        return Event_Skip;
    }

private:
    // Only the first failure is logged; the rest would repeat it.
    void report(const std::exception& error) {
        if (reported_failure_) return;
        reported_failure_ = true;
        wxLogError("Could not set the Tarnwick window identity: %s", error.what());
    }

    bool reported_failure_ = false;
};

std::unordered_map<const wxAppConsole*, std::unique_ptr<WindowIdentity>>& installed() {
    static std::unordered_map<const wxAppConsole*, std::unique_ptr<WindowIdentity>> filters;
    return filters;
}

bool identity_switched_off() {
    const char* setting = std::getenv("TARNWICK_WINDOW_IDENTITY");
    // Only the exact text "0" switches the identity off; an unset variable, or "false", leaves it
    // on.
    return setting != nullptr && std::string(setting) == "0";
}

}  // namespace

void prepare_window_identity() {
    if (!identity_switched_off()) platform::prepare_program_identity(APP_NAME);
}

bool install_window_identity(wxAppConsole& app) {
    if (identity_switched_off()) return false;
    // A second filter stored under the same key would destroy the first one while it was still
    // registered.
    if (installed().count(&app) != 0) return true;
    try {
        platform::apply_program_identity(APP_NAME);
        auto filter = std::make_unique<WindowIdentity>();
        wxEvtHandler::AddFilter(filter.get());
        installed()[&app] = std::move(filter);
        return true;
    } catch (const std::exception& error) {
        wxLogError("Could not enable the Tarnwick window identity: %s", error.what());
        return false;
    }
}

void remove_window_identity(wxAppConsole& app) {
    auto place = installed().find(&app);
    if (place == installed().end()) return;
    // Unregister before erasing: erasing destroys the filter, and the toolkit would go on calling
    // it through a dangling pointer.
    wxEvtHandler::RemoveFilter(place->second.get());
    installed().erase(place);
}

}  // namespace tarnwick
