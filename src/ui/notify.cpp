#include "ui/notify.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include "help/announce_status.h"
#include "platform/accessibility_events.h"

namespace tarnwick {

void notify(wxWindow* control, const std::string& message) {
    // The control may be gone by the time a slow speech platform returns.
    wxWeakRef<wxWindow> target(control);
    announce_status(
        message,
        [target](const std::string& text) {
            if (target) platform::raise_announcement_event(target.get(), text);
        },
        false);
}

}  // namespace tarnwick
