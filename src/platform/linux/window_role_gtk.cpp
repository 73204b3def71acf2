// ATK roles for our top-level windows. GTK gives a GtkWindow the FRAME role
// whatever wxWidgets made of it; Orca reads the labels of a DIALOG or ALERT
// when it becomes active, and only announces the title of a FRAME.
#include <gtk/gtk.h>
#include <wx/log.h>
#include <wx/window.h>

#include "platform/window_role.h"

namespace tarnwick::platform {

bool set_window_role(wxWindow* window, WindowRole role) noexcept {
    GtkWidget* widget = window != nullptr ? window->GetHandle() : nullptr;
    AtkObject* accessible = widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
    if (accessible == nullptr) {
        wxLogError("The window has no accessible object; its role stays as the toolkit set it.");
        return false;
    }
    atk_object_set_role(accessible, role == WindowRole::alert ? ATK_ROLE_ALERT : ATK_ROLE_DIALOG);
    return true;
}

void detach_label(wxWindow* static_text) noexcept {
    GtkWidget* widget = static_text != nullptr ? static_text->GetHandle() : nullptr;
    if (widget != nullptr && GTK_IS_LABEL(widget)) gtk_label_set_mnemonic_widget(GTK_LABEL(widget), nullptr);
}

}  // namespace tarnwick::platform
