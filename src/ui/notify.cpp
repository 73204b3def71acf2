#include "ui/notify.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include "help/announce_status.h"
#include "platform/accessibility_events.h"
#include "platform/announcement_area.h"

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

void notify(wxWindow* control, const std::string& message, std::function<bool()> still_current) {
    const platform::AnnouncementCondition condition(std::move(still_current));
    notify(control, message);
}

}  // namespace tarnwick
