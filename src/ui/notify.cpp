#include "ui/notify.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <algorithm>

#include "base/text_trim.h"
#include "help/announce_status.h"
#include "help/announcement_route.h"
#include "platform/announcement_area.h"
#include "platform/announcement_paths.h"
#include "settings/announcement_mode.h"

namespace tarnwick {

namespace {

// Orca's default rate says about fifteen characters a second; the role word
// it puts before a notification takes about as long as a short word.
constexpr std::chrono::milliseconds PER_CHARACTER{65};
constexpr std::chrono::milliseconds PER_MESSAGE{700};

std::chrono::steady_clock::time_point said_by;

void count_speech(const std::string& message) {
    const auto now = std::chrono::steady_clock::now();
    said_by = std::max(said_by, now) + PER_MESSAGE + PER_CHARACTER * static_cast<long>(message.size());
}

}  // namespace

void notify(wxWindow* control, const std::string& message, AnnouncementKind kind) {
    std::string text;
    try {
        text = trimmed(message);
    } catch (...) {
        return;
    }
    if (text.empty()) return;
    count_speech(text);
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

std::chrono::steady_clock::time_point announcements_said_by() {
    return said_by;
}

}  // namespace tarnwick
