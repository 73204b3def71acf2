// GTK implementation of the accessible-name and shortcut annotations. wxWidgets
// has no accessibility layer on GTK, so the ATK objects that GTK gives each
// widget are changed directly; the AT-SPI bridge reads them from there.
#include <gtk/gtk.h>
#include <wx/control.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <cstring>

#include "platform/accessible_annotation.h"

namespace tarnwick::platform {

namespace {

GtkWidget* widget_of(NativeHandle handle) {
    if (handle == nullptr || !GTK_IS_WIDGET(handle))
        throw AnnotationError("The control has no native widget.");
    return GTK_WIDGET(handle);
}

AtkObject* accessible_of(NativeHandle handle) {
    AtkObject* accessible = gtk_widget_get_accessible(widget_of(handle));
    if (accessible == nullptr) throw AnnotationError("GTK gives the widget no accessible object.");
    return accessible;
}

// The key of a shortcut such as "Alt+B" as a lower-case GDK key value.
guint mnemonic_keyval(const std::string& shortcut) {
    std::string key = shortcut;
    if (key.rfind("Alt+", 0) == 0) key.erase(0, 4);
    if (key.empty() || !g_utf8_validate(key.c_str(), -1, nullptr)) {
        throw AnnotationError("The shortcut \"" + shortcut + "\" names no key.");
    }
    const gunichar character = g_utf8_get_char(key.c_str());
    if (g_utf8_strlen(key.c_str(), -1) != 1) {
        throw AnnotationError("The shortcut \"" + shortcut + "\" is not a single letter.");
    }
    return gdk_keyval_to_lower(gdk_unicode_to_keyval(g_unichar_tolower(character)));
}

std::string describe_keyval(guint keyval) {
    gchar* name = gtk_accelerator_name(keyval, GDK_MOD1_MASK);
    std::string text = name != nullptr ? name : "";
    g_free(name);
    return text;
}

// A tree view takes neither a keybinding nor a LABELLED_BY relation from its
// mnemonic label, so a screen reader would never hear its shortcut. The
// relation is added here and the label is named with the shortcut in words
// ("Tracks, Alt+L"): Orca reads a list's label when the focus enters it.
void name_list_by_label(GtkWidget* tree, GtkWidget* label, const std::string& shortcut) {
    AtkObject* list = gtk_widget_get_accessible(tree);
    AtkObject* caption = gtk_widget_get_accessible(label);
    if (list == nullptr || caption == nullptr)
        throw AnnotationError("The list or its label has no accessible object.");
    const char* name = atk_object_get_name(list);
    atk_object_set_name(caption, (std::string(name != nullptr ? name : "") + ", " + shortcut).c_str());
    atk_object_add_relationship(list, ATK_RELATION_LABELLED_BY, caption);
}

}  // namespace

NativeHandle accessible_handle(wxWindow* control) {
    if (control == nullptr) return nullptr;
    GtkWidget* widget = control->GetHandle();
    if (widget == nullptr) return nullptr;
    // Multi-line text, list boxes and data views sit inside a scrolled window;
    // AT-SPI reports (and focuses) the view inside it.
    if (GTK_IS_SCROLLED_WINDOW(widget)) {
        if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget))) return child;
    }
    return widget;
}

void set_window_accessible_name(NativeHandle handle, const std::string& name) {
    AtkObject* accessible = accessible_of(handle);
    atk_object_set_name(accessible, name.c_str());
    const char* now = atk_object_get_name(accessible);
    if (now == nullptr || name != now) {
        throw AnnotationError("The accessible " + std::string(G_OBJECT_TYPE_NAME(accessible)) +
                              " kept the name \"" + (now != nullptr ? now : "") + "\".");
    }
}

void clear_window_accessible_name(NativeHandle handle) {
    AtkObject* accessible = accessible_of(handle);
    // ATK has no call that unsets a name; the field is public so that the
    // widget's own name (its label) applies again.
    if (accessible->name != nullptr) {
        g_free(accessible->name);
        accessible->name = nullptr;
        g_object_notify(G_OBJECT(accessible), "accessible-name");
    }
}

void set_window_accessible_description(NativeHandle handle, const std::string& description) {
    AtkObject* accessible = accessible_of(handle);
    // A description of its own also keeps GTK from offering the tooltip,
    // which holds the whole help text, in its place.
    atk_object_set_description(accessible, description.c_str());
    const char* now = atk_object_get_description(accessible);
    if (now == nullptr || description != now) {
        throw AnnotationError("The accessible " + std::string(G_OBJECT_TYPE_NAME(accessible)) +
                              " kept another description.");
    }
}

void set_window_accessible_shortcut(NativeHandle handle, const std::string& shortcut, NativeHandle label) {
    GtkWidget* widget = widget_of(handle);
    const guint keyval = mnemonic_keyval(shortcut);
    if (label != nullptr) {
        if (!GTK_IS_LABEL(label)) throw AnnotationError("The control's label is not a GTK label.");
        // The mnemonic widget gives the control a LABELLED_BY relation and,
        // for entries and combo boxes, the <Alt>key keybinding in AT-SPI.
        gtk_label_set_mnemonic_widget(GTK_LABEL(label), widget);
        const guint label_key = gtk_label_get_mnemonic_keyval(GTK_LABEL(label));
        if (label_key != keyval) {
            throw AnnotationError("The label \"" + std::string(gtk_label_get_label(GTK_LABEL(label))) +
                                  "\" carries no mnemonic for " + describe_keyval(keyval) + ".");
        }
        if (GTK_IS_TREE_VIEW(widget)) name_list_by_label(widget, GTK_WIDGET(label), shortcut);
        return;
    }
    // A control with its own caption (a button): GTK derives the keybinding
    // from the caption's mnemonic.
    AtkObject* accessible = accessible_of(handle);
    const std::string expected = describe_keyval(keyval);
    const char* binding =
        ATK_IS_ACTION(accessible) ? atk_action_get_keybinding(ATK_ACTION(accessible), 0) : nullptr;
    if (binding == nullptr || expected != binding) {
        throw AnnotationError("The control exposes the keybinding \"" + std::string(binding ? binding : "") +
                              "\" instead of \"" + expected +
                              "\"; it has no label that carries the mnemonic.");
    }
}

void clear_window_accessible_shortcut(NativeHandle handle) {
    GtkWidget* widget = widget_of(handle);
    // Only the label relations made above are held; a caption's own mnemonic
    // goes with the control.
    GList* labels = gtk_widget_list_mnemonic_labels(widget);
    for (GList* item = labels; item != nullptr; item = item->next) {
        if (GTK_IS_LABEL(item->data) && gtk_label_get_mnemonic_widget(GTK_LABEL(item->data)) == widget) {
            gtk_label_set_mnemonic_widget(GTK_LABEL(item->data), nullptr);
        }
    }
    g_list_free(labels);
}

std::string window_accessible_name(NativeHandle handle) {
    const char* name = atk_object_get_name(accessible_of(handle));
    return name != nullptr ? name : "";
}

std::string window_accessible_shortcut(NativeHandle handle) {
    GtkWidget* widget = widget_of(handle);
    AtkObject* accessible = accessible_of(handle);
    guint keyval = 0;
    // A label's mnemonic is what the bridge reports for entries, lists and
    // combo boxes; a button's comes from its own caption.
    GList* labels = gtk_widget_list_mnemonic_labels(widget);
    for (GList* item = labels; item != nullptr && keyval == 0; item = item->next) {
        if (GTK_IS_LABEL(item->data)) {
            const guint key = gtk_label_get_mnemonic_keyval(GTK_LABEL(item->data));
            if (key != GDK_KEY_VoidSymbol) keyval = key;
        }
    }
    g_list_free(labels);
    if (keyval == 0 && ATK_IS_ACTION(accessible)) {
        const char* binding = atk_action_get_keybinding(ATK_ACTION(accessible), 0);
        GdkModifierType modifiers{};
        if (binding != nullptr) gtk_accelerator_parse(binding, &keyval, &modifiers);
        if (modifiers != GDK_MOD1_MASK) keyval = 0;
    }
    if (keyval == 0) return "";
    const gunichar character = gdk_keyval_to_unicode(gdk_keyval_to_upper(keyval));
    if (character == 0) return "";
    char text[8] = {};
    g_unichar_to_utf8(character, text);
    return std::string("Alt+") + text;
}

void show_caption_without_mnemonic(wxWindow* button) {
    GtkWidget* widget = button->GetHandle();
    if (!GTK_IS_BUTTON(widget)) return;
    gtk_button_set_use_underline(GTK_BUTTON(widget), FALSE);
    gtk_button_set_label(GTK_BUTTON(widget), wxControl::RemoveMnemonics(button->GetLabel()).utf8_str());
}

void name_popup_menu(wxMenu& menu, const std::string& name) noexcept {
    // Orca announces a popup menu by its name and role; unnamed, by "menu" alone.
    GtkWidget* widget = menu.m_menu;
    AtkObject* accessible =
        widget != nullptr && GTK_IS_MENU(widget) ? gtk_widget_get_accessible(widget) : nullptr;
    if (accessible == nullptr) {
        wxLogError("The menu \"%s\" has no accessible object to name.", wxString::FromUTF8(name));
        return;
    }
    atk_object_set_name(accessible, name.c_str());
}

}  // namespace tarnwick::platform
