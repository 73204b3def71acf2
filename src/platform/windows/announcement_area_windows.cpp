// On Windows announcements reach the screen reader through its own API
// (screen_reader_speech_windows.cpp) or the live-region event, never through
// a shown panel: the area stays an empty, hidden placeholder in the layout.

#include <wx/panel.h>

#include "platform/announcement_area.h"

namespace tarnwick::platform {

wxWindow* create_announcement_area(wxWindow* parent) {
    auto* area = new wxPanel(parent, wxID_ANY);
    area->SetName("");
    area->Hide();
    return area;
}

bool present_announcement(const std::string&, bool) noexcept {
    return false;
}

}  // namespace tarnwick::platform
