#include <gtk/gtk.h>

#include "platform/accessibility_events.h"
#include "platform/accessible_annotation.h"

namespace tarnwick::platform {

bool raise_announcement_event(wxWindow* control, const std::string& text) noexcept {
    NativeHandle handle = accessible_handle(control);
    if (handle == nullptr || !GTK_IS_WIDGET(handle)) return false;
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(handle));
    // The signal exists from ATK 2.46 on; AT-SPI passes it on as object:announcement.
    if (accessible == nullptr || g_signal_lookup("announcement", G_OBJECT_TYPE(accessible)) == 0)
        return false;
    g_signal_emit_by_name(accessible, "announcement", text.c_str());
    return true;
}

}  // namespace tarnwick::platform
