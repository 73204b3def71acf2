#include "ui/notify.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include "base/text_trim.h"
#include "help/announce_status.h"
#include "help/announcement_route.h"
#include "platform/announcement_area.h"
#include "platform/announcement_paths.h"
#include "settings/announcement_mode.h"

namespace tarnwick {

void notify(wxWindow* control, const std::string& message, AnnouncementKind kind) {
    std::string text;
    try {
        text = trimmed(message);
    } catch (...) {
        return;
    }
    if (text.empty()) return;
    // The control may be gone by the time a slow speech platform returns.
    wxWeakRef<wxWindow> target(control);
    const AnnouncementMode mode =
        platform::announcement_paths_offered() ? load_announcement_mode() : AnnouncementMode::automatic;
    route_announcement(
        mode, AnnouncementPaths{
                  [&text] { return output_to_screen_reader(text, false); },
                  // Progress is not worth a notification; its end is.
                  [&text, kind] {
                      return kind != AnnouncementKind::progress && platform::show_background_notice(text);
                  },
                  [&text, kind] { return platform::raise_notification_event(text, kind); },
                  [&text, kind, target] { return platform::raise_live_region(target.get(), text, kind); },
              });
}

void notify(wxWindow* control, const std::string& message, std::function<bool()> still_current,
            AnnouncementKind kind) {
    const platform::AnnouncementCondition condition(std::move(still_current));
    notify(control, message, kind);
}

}  // namespace tarnwick
