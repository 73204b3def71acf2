#pragma once

// Gives the keyboard focus back after a modal window: the control focused when
// the FocusReturn was made (with a text field's selection and insertion
// point), or `fallback` when that control is gone, disabled or hidden.
// GUI thread only.

#include <wx/window.h>
// After the window header: the weak reference needs its base classes.
#include <wx/weakref.h>

#include "ui/naming.h"

namespace tarnwick {

class FocusReturn {
public:
    // Notes the focused control now. `fallback` may be null: then a control
    // that cannot take the focus back leaves the focus where it is.
    explicit FocusReturn(wxWindow* fallback = nullptr);
    // Calls restore() unless it was called already.
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

    // Gives the focus back now, once; at once rather than queued, so that a
    // caller that moves the focus on afterwards has the last word.
    void restore();

private:
    wxWeakRef<wxWindow> noted_;
    wxWeakRef<wxWindow> fallback_;
    TextState text_state_;
    bool restored_ = false;
};

}  // namespace tarnwick
