// The toolkit's side of the Windows announcement paths: texts in, the Win32
// work in screen_reader_paths_windows.cpp. The control a caller passes is not
// used: the message is raised from the window in front (see there).

#include <string>

#include "platform/announcement_area.h"
#include "platform/announcement_paths.h"
#include "platform/windows/screen_reader_paths.h"
#include "platform/windows/win32_text.h"

namespace tarnwick::platform {

namespace {

std::wstring wide(const std::string& text) {
    return windows_impl::widen(text);
}

}  // namespace

bool announcement_paths_offered() noexcept {
    return true;
}

bool raise_notification_event(const std::string& text, AnnouncementKind kind) noexcept {
    try {
        return windows_impl::raise_uia_notification(windows_impl::announcing_window(), wide(text), kind);
    } catch (...) {
        return false;
    }
}

bool raise_live_region(wxWindow*, const std::string& text, AnnouncementKind kind) noexcept {
    try {
        return windows_impl::queue_live_region(wide(text), kind, AnnouncementCondition::current());
    } catch (...) {
        return false;
    }
}

bool show_background_notice(const std::string& text) noexcept {
    try {
        return windows_impl::show_balloon_notice(wide(text));
    } catch (...) {
        return false;
    }
}

}  // namespace tarnwick::platform
