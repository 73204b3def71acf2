/*
 * Calls a handler when the focused row of a list changes or when the list gains the keyboard
 * focus. watch_focused_row connects to both signals of the GTK tree view inside the wxDataViewCtrl
 * and hands each a std::function as user data, which the callbacks cast back and call.
 */
#include <gtk/gtk.h>
#include <wx/dataview.h>
#include <wx/log.h>

#include "platform/list_cursor.h"

namespace tarnwick::platform {

namespace {

using Handler = std::function<void()>;

void on_cursor_changed(GtkTreeView*, gpointer data) {
    (*static_cast<Handler*>(data))();
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    (*static_cast<Handler*>(data))();
    // Returning TRUE would stop the event here.
    return FALSE;  // the tree view still handles its own focus
}

void free_handler(gpointer data, GClosure*) {
    delete static_cast<Handler*>(data);
}

}  // namespace

bool watch_focused_row(wxDataViewCtrl* list, std::function<void()> moved) noexcept {
    try {
        GtkWidget* tree = list ? list->GtkGetTreeView() : nullptr;
        if (!tree || !GTK_IS_TREE_VIEW(tree)) {
            wxLogError("The list's focused row cannot be followed: it has no tree view.");
            return false;
        }
        // Each signal owns its own copy, freed when the widget goes.
        g_signal_connect_data(tree, "cursor-changed", G_CALLBACK(on_cursor_changed), new Handler(moved),
                              free_handler, GConnectFlags(0));
        // The first connection already has its own copy, so the original can be moved into this
        // one.
        g_signal_connect_data(tree, "focus-in-event", G_CALLBACK(on_focus_in), new Handler(std::move(moved)),
                              free_handler, GConnectFlags(0));
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace tarnwick::platform
