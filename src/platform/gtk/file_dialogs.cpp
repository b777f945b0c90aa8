#include "platform/gtk/file_dialogs.h"

#include <cctype>
#include <utility>

namespace tavelmoor::gtk {

namespace {

struct PendingOpen {
    OpenAnswer answer;
};

struct PendingSave {
    SaveAnswer answer;
};

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const FileFilter& filter : filters) {
        if (filter.extensions.empty()) continue;  // it would match nothing
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const std::string& extension : filter.extensions) {
            gtk_file_filter_add_pattern(gtk_filter, extension_pattern(extension).c_str());
        }
        gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
    }
}

GtkFileChooserNative* new_chooser(GtkWindow* parent, const char* title, GtkFileChooserAction action) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(title, parent, action, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    return chooser;
}

void on_open_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<PendingOpen*>(data);
    std::optional<std::vector<std::string>> picked;
    if (response == GTK_RESPONSE_ACCEPT) {
        picked.emplace();
        GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
        for (GSList* item = files; item != nullptr; item = item->next) {
            if (char* path = g_file_get_path(G_FILE(item->data))) {
                picked->emplace_back(path);
                g_free(path);
            }
        }
        g_slist_free_full(files, g_object_unref);
    }
    OpenAnswer answer = std::move(pending->answer);
    delete pending;
    g_object_unref(dialog);
    answer(std::move(picked));
}

void on_save_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<PendingSave*>(data);
    std::optional<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            chosen = path;
            g_free(path);
        }
    }
    SaveAnswer answer = std::move(pending->answer);
    delete pending;
    g_object_unref(dialog);
    answer(std::move(chosen));
}

}  // namespace

std::string extension_pattern(const std::string& extension) {
    std::string pattern = "*.";
    for (const char c : extension) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalpha(u) != 0) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(u));
            pattern += static_cast<char>(std::toupper(u));
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

void show_open_dialog(GtkWindow* parent, bool multiple, const std::vector<FileFilter>& filters,
                      OpenAnswer answer) {
    GtkFileChooserNative* chooser =
        new_chooser(parent, multiple ? "Open Files" : "Open File", GTK_FILE_CHOOSER_ACTION_OPEN);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple ? TRUE : FALSE);
    add_filters(GTK_FILE_CHOOSER(chooser), filters);
    g_signal_connect(chooser, "response", G_CALLBACK(on_open_response), new PendingOpen{std::move(answer)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void show_save_dialog(GtkWindow* parent, const std::string& proposed, const std::vector<FileFilter>& filters,
                      SaveAnswer answer) {
    GtkFileChooserNative* chooser = new_chooser(parent, "Save File", GTK_FILE_CHOOSER_ACTION_SAVE);
    GtkFileChooser* file_chooser = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
    add_filters(file_chooser, filters);
    if (!proposed.empty()) {
        char* folder = g_path_get_dirname(proposed.c_str());
        char* name = g_path_get_basename(proposed.c_str());
        if (g_path_is_absolute(folder)) gtk_file_chooser_set_current_folder(file_chooser, folder);
        gtk_file_chooser_set_current_name(file_chooser, name);
        g_free(folder);
        g_free(name);
    }
    g_signal_connect(chooser, "response", G_CALLBACK(on_save_response), new PendingSave{std::move(answer)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace tavelmoor::gtk
