#pragma once

// The Win32 side of the paths by which a message reaches a Windows screen
// reader besides its own API: a UI Automation notification, the live-region
// event of an announcer text and a notification-area balloon. Works on plain
// window handles so that it can be tested without the toolkit. Windows
// headers stay out of this header. Thread: the GUI thread (the one that owns
// the program's windows); none of these throws.

#include <functional>
#include <string>

#include "platform/announcement_kind.h"

struct HWND__;

namespace tarnwick::platform::windows_impl {

using WindowHandle = HWND__*;

// The foreground window when it belongs to this process (its top-level
// window), else nullptr.
WindowHandle program_foreground_window() noexcept;

// Where a message is presented now: the program's foreground window, else
// the first shown top-level window of the calling thread, else nullptr.
WindowHandle announcing_window() noexcept;

// Whether this system exports UiaRaiseNotificationEvent (Windows 10 1709 and
// later; not Wine 8). Loaded at run time: a static import would keep the
// program from starting where it is missing.
bool uia_notifications_available() noexcept;

// Raises a UI Automation notification with `text` from a provider of our own
// on a zero-size child window of `top_level` (made on first use, dying with
// it): ImportantAll for outcomes and failures, MostRecent for progress.
// False when the function is missing or the call failed.
bool raise_uia_notification(WindowHandle top_level, const std::wstring& text, AnnouncementKind kind) noexcept;

// Queues `text` for the live-region event: when its turn comes (a thread
// timer, so after the window updates already queued, and a moment after the
// previous message, since a screen reader reads the text when it gets to the
// event), the announcer text of announcing_window() (a zero-size static
// child made on first use, its LiveSetting set by Direct Annotation:
// Assertive for failures, else Polite) is given the text and raises
// EVENT_OBJECT_LIVEREGIONCHANGED. A waiting progress message is replaced by
// a newer one. `still_current`, when given, is asked at its turn; false drops
// the message. False, with nothing queued, when there is no window to
// present it in.
bool queue_live_region(const std::wstring& text, AnnouncementKind kind,
                       std::function<bool()> still_current = {}) noexcept;

// The announcer text of `top_level` (made on first use), for tests.
WindowHandle live_region_announcer(WindowHandle top_level) noexcept;

// When the program is not the foreground application, shows `text` as a
// notification-area balloon of the program's own icon, which Windows 10 and
// later present as a toast; it never takes the focus. False when the program
// is in front or the shell refused.
bool show_balloon_notice(const std::wstring& text) noexcept;

}  // namespace tarnwick::platform::windows_impl
