#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/window.h>

#include "platform/window_identity_platform.h"

namespace tarnwick::platform {

namespace {

// The X11 window of a realized top-level, or 0 (not realized, or not X11).
Window x11_window_of(wxWindow* top_level, Display** display) {
    GtkWidget* widget = top_level != nullptr ? top_level->GetHandle() : nullptr;
    if (widget == nullptr) throw WindowIdentityError("The window has no native widget.");
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return 0;
    *display = GDK_WINDOW_XDISPLAY(window);
    return GDK_WINDOW_XID(window);
}

}  // namespace

void prepare_program_identity(const std::string& name) noexcept {
    g_set_prgname(name.c_str());
}

void apply_program_identity(const std::string& name) {
    g_set_prgname(name.c_str());
    gdk_set_program_class(name.c_str());
    // The AT-SPI bridge names the application after its ATK root, which took
    // the program name when the toolkit started; name it again in case that
    // was earlier.
    if (AtkObject* root = atk_get_root()) atk_object_set_name(root, name.c_str());
    const char* now = g_get_prgname();
    if (now == nullptr || name != now) throw WindowIdentityError("GLib kept the program name.");
}

void apply_window_identity(wxWindow* top_level, const std::string& name) {
    Display* display = nullptr;
    const Window window = x11_window_of(top_level, &display);
    if (window == 0) return;  // not realized yet: GTK gives it the program class then
    if (window_class(top_level) == name) return;
    XClassHint hint;
    std::string instance = name;
    std::string klass = name;
    hint.res_name = instance.data();
    hint.res_class = klass.data();
    XSetClassHint(display, window, &hint);
    XFlush(display);
    if (window_class(top_level) != name) throw WindowIdentityError("X kept the window class.");
}

std::string program_identity() {
    AtkObject* root = atk_get_root();
    const char* name = root != nullptr ? atk_object_get_name(root) : nullptr;
    return name != nullptr ? name : "";
}

std::string window_class(wxWindow* top_level) {
    Display* display = nullptr;
    const Window window = x11_window_of(top_level, &display);
    if (window == 0) return {};
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) return {};
    std::string klass = hint.res_class != nullptr ? hint.res_class : "";
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    return klass;
}

}  // namespace tarnwick::platform
