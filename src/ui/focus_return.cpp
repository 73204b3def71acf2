/*
 * Notes the focused control on construction and later hands the focus back, holding weak
 * references so that a control destroyed in between reads as null.
 */
#include "ui/focus_return.h"

namespace tarnwick {

FocusReturn::FocusReturn(wxWindow* fallback)
    : noted_(wxWindow::FindFocus()), fallback_(fallback), text_state_(noted_text_state(noted_.get())) {}

FocusReturn::~FocusReturn() {
    restore();
}

void FocusReturn::restore() {
    if (restored_) return;
    // Set before the focus moves, so an explicit call and the destructor's act once together.
    restored_ = true;
    wxWindow* noted = noted_.get();
    if (noted != nullptr && !noted->IsBeingDeleted() && noted->IsEnabled() && noted->IsShownOnScreen()) {
        _restore_focus(noted, text_state_.selection, text_state_.insertion_point);
    } else if (wxWindow* fallback = fallback_.get(); fallback != nullptr && !fallback->IsBeingDeleted()) {
        fallback->SetFocus();
    }
}

}  // namespace tarnwick
