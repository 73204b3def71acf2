#include "ui/notify.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <algorithm>

#include "help/announce_status.h"
#include "platform/accessibility_events.h"
#include "platform/announcement_area.h"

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

void notify(wxWindow* control, const std::string& message) {
    // The control may be gone by the time a slow speech platform returns.
    wxWeakRef<wxWindow> target(control);
    count_speech(message);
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

std::chrono::steady_clock::time_point announcements_said_by() {
    return said_by;
}

}  // namespace tarnwick
