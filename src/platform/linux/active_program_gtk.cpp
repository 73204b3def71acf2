// The active window as the window manager publishes it (_NET_ACTIVE_WINDOW),
// compared with every GTK top-level window of this process, those the
// toolkit makes for its own choosers included.

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "platform/active_program.h"

namespace tarnwick::platform {

bool another_program_active() noexcept {
#ifdef GDK_WINDOWING_X11
    GdkScreen* screen = gdk_screen_get_default();
    if (screen == nullptr || !GDK_IS_X11_SCREEN(screen)) return false;
    // Nothing without a window manager that publishes the active window.
    // Deprecated for Wayland's sake, where no program may know it; on X11 it
    // is the window manager's own record.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GdkWindow* active = gdk_screen_get_active_window(screen);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (active == nullptr) return false;
    const XID active_id = GDK_WINDOW_XID(active);
    g_object_unref(active);
    bool ours = false;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* entry = toplevels; entry != nullptr && !ours; entry = entry->next) {
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(entry->data));
        ours = window != nullptr && GDK_IS_X11_WINDOW(window) && GDK_WINDOW_XID(window) == active_id;
    }
    g_list_free(toplevels);
    return !ours;
#else
    return false;
#endif
}

}  // namespace tarnwick::platform
