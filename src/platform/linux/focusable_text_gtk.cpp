#include <gtk/gtk.h>
#include <wx/window.h>

#include "platform/focusable_text.h"

namespace tarnwick::platform {

void make_text_focusable(wxWindow* text) noexcept {
    GtkWidget* widget = text->GetHandle();
    if (!GTK_IS_LABEL(widget)) return;
    // A GtkLabel takes the focus only when it is selectable.
    gtk_label_set_selectable(GTK_LABEL(widget), TRUE);
    gtk_widget_set_can_focus(widget, TRUE);
}

}  // namespace tarnwick::platform
