// On Linux the announcement area is the screen reader's path and the ATK
// announcement event on the control the fallback, as always; the Windows
// paths do not exist here.

#include "platform/accessibility_events.h"
#include "platform/announcement_paths.h"

namespace tarnwick::platform {

bool announcement_paths_offered() noexcept {
    return false;
}

bool raise_notification_event(const std::string&, AnnouncementKind) noexcept {
    return false;
}

bool raise_live_region(wxWindow* control, const std::string& text, AnnouncementKind) noexcept {
    return raise_announcement_event(control, text);
}

bool show_background_notice(const std::string&) noexcept {
    return false;
}

}  // namespace tarnwick::platform
