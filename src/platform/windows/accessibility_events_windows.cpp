// The live-region event of Microsoft Active Accessibility: a screen reader
// that follows live regions reads the control, which already shows the text.

#include <windows.h>
// The other Windows headers need windows.h before them.

#include <wx/window.h>

#include "platform/accessibility_events.h"

#ifndef EVENT_OBJECT_LIVEREGIONCHANGED
#define EVENT_OBJECT_LIVEREGIONCHANGED 0x8019
#endif

namespace tarnwick::platform {

bool raise_announcement_event(wxWindow* control, const std::string&) noexcept {
    HWND window = control != nullptr ? static_cast<HWND>(control->GetHWND()) : nullptr;
    if (window == nullptr) return false;
    // NotifyWinEvent reports no failure of its own.
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, window, OBJID_CLIENT, CHILDID_SELF);
    return true;
}

}  // namespace tarnwick::platform
