/* Another program for the screen-reader tests: a GTK window with one text
 * field, where the user types while Tarnwick works in the background. Every
 * change of its text is written to the file named by the first argument. */
#include <gtk/gtk.h>
#include <stdio.h>

static const char* text_file;

static void on_changed(GtkTextBuffer* buffer, gpointer unused) {
    (void)unused;
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    FILE* out = fopen(text_file, "w");
    if (out) {
        fputs(text, out);
        fclose(out);
    }
    g_free(text);
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc != 2) {
        fprintf(stderr, "Usage: text_window TEXT_FILE\n");
        return 2;
    }
    text_file = argv[1];
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Notes");
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 200);
    GtkWidget* view = gtk_text_view_new();
    g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), "changed", G_CALLBACK(on_changed), NULL);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
    gtk_main();
    return 0;
}
