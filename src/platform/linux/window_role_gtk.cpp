// ATK roles for our top-level windows. GTK gives a GtkWindow the FRAME role
// whatever wxWidgets made of it; Orca reads the labels of a DIALOG or ALERT
// when it becomes active, and only announces the title of a FRAME.
#include <gtk/gtk.h>
#include <wx/log.h>
#include <wx/window.h>

#include "platform/window_role.h"

namespace tarnwick::platform {

namespace {

AtkObject* window_accessible(wxWindow* window) {
    GtkWidget* widget = window != nullptr ? window->GetHandle() : nullptr;
    AtkObject* accessible = widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
    if (accessible == nullptr) wxLogError("The window has no accessible object to present it by.");
    return accessible;
}

}  // namespace

bool set_window_role(wxWindow* window, WindowRole role) noexcept {
    AtkObject* accessible = window_accessible(window);
    if (accessible == nullptr) return false;
    atk_object_set_role(accessible, role == WindowRole::alert ? ATK_ROLE_ALERT : ATK_ROLE_DIALOG);
    return true;
}

bool set_window_description(wxWindow* window, const std::string& text) noexcept {
    AtkObject* accessible = window_accessible(window);
    if (accessible == nullptr) return false;
    atk_object_set_description(accessible, text.c_str());
    return true;
}

void detach_label(wxWindow* static_text) noexcept {
    GtkWidget* widget = static_text != nullptr ? static_text->GetHandle() : nullptr;
    if (widget == nullptr || !GTK_IS_LABEL(widget)) return;
    gtk_label_set_mnemonic_widget(GTK_LABEL(widget), nullptr);
    // Related to its window as the window's description: Orca reads a text
    // with no relation with the window's name and then reads the window's
    // description as well, or, inside a scrolled pane, does not find the
    // text at all; so the text is read once, as the description.
    if (GtkWidget* window = gtk_widget_get_toplevel(widget); window != nullptr && window != widget) {
        AtkObject* text = gtk_widget_get_accessible(widget);
        AtkObject* described = gtk_widget_get_accessible(window);
        if (text != nullptr && described != nullptr) {
            atk_object_add_relationship(text, ATK_RELATION_DESCRIPTION_FOR, described);
            atk_object_add_relationship(described, ATK_RELATION_DESCRIBED_BY, text);
        }
    }
    // wxWidgets makes every static text the mnemonic label of the next
    // focusable control each time it orders the tabs (at idle time, after
    // this call), and a screen reader then takes the text as that control's
    // name. The label is let go again whenever it is given one.
    static const char* const KEPT_DETACHED = "tarnwick-kept-detached";
    if (g_object_get_data(G_OBJECT(widget), KEPT_DETACHED) != nullptr) return;
    g_object_set_data(G_OBJECT(widget), KEPT_DETACHED, widget);
    g_signal_connect(widget, "notify::mnemonic-widget",
                     G_CALLBACK(+[](GObject* label, GParamSpec*, gpointer) {
                         if (gtk_label_get_mnemonic_widget(GTK_LABEL(label)) != nullptr)
                             gtk_label_set_mnemonic_widget(GTK_LABEL(label), nullptr);
                     }),
                     nullptr);
}

void relate_label(wxWindow* static_text, wxWindow* control) noexcept {
    GtkWidget* label = static_text != nullptr ? static_text->GetHandle() : nullptr;
    GtkWidget* widget = control != nullptr ? control->GetHandle() : nullptr;
    if (label == nullptr || widget == nullptr) return;
    AtkObject* label_accessible = gtk_widget_get_accessible(label);
    AtkObject* control_accessible = gtk_widget_get_accessible(widget);
    if (label_accessible == nullptr || control_accessible == nullptr) return;
    atk_object_add_relationship(label_accessible, ATK_RELATION_LABEL_FOR, control_accessible);
    atk_object_add_relationship(control_accessible, ATK_RELATION_LABELLED_BY, label_accessible);
}

}  // namespace tarnwick::platform
