/*
 * Shows plain-text message boxes, either left open beside the window or run until answered. Both
 * kinds are built alike and titled after the parent when it has a title.
 */
#include "platform/gtk/message_box.h"

namespace tavelmoor::gtk {

namespace {

GtkWidget* new_message_box(GtkWindow* parent, const std::string& text) {
    // "%s" keeps the text literal: no format directives, no markup.
    GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                                            GTK_BUTTONS_OK, "%s", text.c_str());
    // Without a parent or a parent title, the dialog keeps its default title.
    if (parent != nullptr) {
        if (const char* title = gtk_window_get_title(parent)) gtk_window_set_title(GTK_WINDOW(box), title);
    }
    return box;
}

}  // namespace

void show_message_box(GtkWindow* parent, const std::string& text) {
    GtkWidget* box = new_message_box(parent, text);
    // The window stays usable meanwhile, and any response, OK or closing, destroys the box.
    gtk_window_set_modal(GTK_WINDOW(box), FALSE);
    g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(box);
}

void show_message_and_wait(GtkWindow* parent, const std::string& text) {
    GtkWidget* box = new_message_box(parent, text);
    // This runs a nested main loop and makes the box modal until a response arrives.
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}

}  // namespace tavelmoor::gtk
