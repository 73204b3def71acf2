#include "ui/control_annotations.h"

#include <wx/window.h>

#include <unordered_map>

namespace tarnwick {

namespace {

// A side table rather than client data: wx windows offer one client-data slot,
// which controls such as wxChoice use for their own items.
std::unordered_map<const wxWindow*, ControlAnnotations>& table() {
    static std::unordered_map<const wxWindow*, ControlAnnotations> records;
    return records;
}

void drop_record(wxWindowDestroyEvent& event) {
    // Destroy events travel up to the parents; only the window's own ends its record.
    wxWindow* window = event.GetWindow();
    if (window != nullptr && window == event.GetEventObject()) table().erase(window);
    event.Skip();
}

}  // namespace

ControlAnnotations& annotations(wxWindow* control) {
    auto [place, inserted] = table().try_emplace(control);
    // Bound after any handler that reads the record, so it runs last: wx calls
    // the handlers of one event in the reverse order of binding.
    if (inserted) control->Bind(wxEVT_DESTROY, &drop_record);
    return place->second;
}

ControlAnnotations* find_annotations(const wxWindow* control) {
    auto place = table().find(control);
    return place == table().end() ? nullptr : &place->second;
}

}  // namespace tarnwick
