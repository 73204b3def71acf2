// Following the focused row of a wxDataViewCtrl on Windows, where the control
// is wxWidgets' own (generic) one. It reports selection changes only, so the
// current item is compared after every key and click that may move it.

#include <wx/dataview.h>
#include <wx/log.h>

#include <memory>

#include "platform/list_cursor.h"

namespace tarnwick::platform {

bool watch_focused_row(wxDataViewCtrl* list, std::function<void()> moved) noexcept {
    try {
        wxWindow* rows = list != nullptr ? list->GetMainWindow() : nullptr;
        if (rows == nullptr) {
            wxLogError("The list's focused row cannot be followed: it has no row window.");
            return false;
        }
        struct State {
            std::function<void()> moved;
            wxDataViewItem current;
        };
        auto state = std::make_shared<State>(State{std::move(moved), list->GetCurrentItem()});
        // After the control has handled the event, so its current item is up to date.
        auto check = [list, state](wxEvent& event) {
            event.Skip();
            list->CallAfter([list, state] {
                const wxDataViewItem now = list->GetCurrentItem();
                if (now == state->current) return;
                state->current = now;
                state->moved();
            });
        };
        rows->Bind(wxEVT_KEY_DOWN, check);
        rows->Bind(wxEVT_LEFT_DOWN, check);
        rows->Bind(wxEVT_SET_FOCUS, [list, state](wxFocusEvent& event) {
            event.Skip();
            list->CallAfter([list, state] {
                state->current = list->GetCurrentItem();
                state->moved();
            });
        });
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace tarnwick::platform
