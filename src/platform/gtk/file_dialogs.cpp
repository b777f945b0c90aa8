/*
 * Shows native open and save choosers and answers through a callback once the user responds. Each
 * dialog carries a heap record as its signal data. Its handler moves the answer out and frees the
 * record and the dialog before calling it, so the callback may open new dialogs. One PendingSave
 * travels through the save chooser, the optional replace prompt and any reopened chooser, until
 * answer_save frees it.
 */
#include "platform/gtk/file_dialogs.h"

#include <cctype>
#include <utility>

namespace tavelmoor::gtk {

namespace {

struct PendingOpen {
    OpenAnswer answer;
};

// Kept from show_save_dialog until answer_save, so a reopened chooser gets the same parent and
// filters.
struct PendingSave {
    GtkWindow* parent;
    std::vector<FileFilter> filters;
    SaveAnswer answer;
};

// Declared ahead because on_replace_response reopens the chooser.
void open_save_dialog(PendingSave* pending, const std::string& proposed);

// The extension that a name without one gets: the first of the first
// filter ("mp4" for the page's "MP4" filter), or none.
std::string default_extension(const std::vector<FileFilter>& filters) {
    // Filters without extensions are skipped: [{"All",[]},{"MP4",["mp4","m4v"]}] gives "mp4".
    for (const FileFilter& filter : filters) {
        if (!filter.extensions.empty()) return filter.extensions.front();
    }
    return {};
}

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
    // Any other response, such as Cancel or closing the dialog, leaves nullopt. An accepted dialog
    // whose files have no local path yields an empty vector instead.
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
    // Everything is released before the call, so nothing here is touched once the callback runs.
    OpenAnswer answer = std::move(pending->answer);
    delete pending;
    g_object_unref(dialog);
    answer(std::move(picked));
}

// Every save flow ends here exactly once, which frees the PendingSave.
void answer_save(PendingSave* pending, std::optional<std::string> chosen) {
    SaveAnswer answer = std::move(pending->answer);
    delete pending;
    answer(std::move(chosen));
}

struct PendingReplace {
    PendingSave* save;
    std::string path;
};

void on_replace_response(GtkDialog* prompt, gint response, gpointer data) {
    auto* pending = static_cast<PendingReplace*>(data);
    // The prompt's own record goes, but save stays alive, now owned by answer_save or by the
    // reopened chooser.
    PendingSave* save = pending->save;
    std::string path = std::move(pending->path);
    delete pending;
    gtk_widget_destroy(GTK_WIDGET(prompt));
    if (response == GTK_RESPONSE_ACCEPT) return answer_save(save, std::move(path));
    // As in the chooser's own prompt, "Cancel" goes back to choosing, now
    // with the name as it would be written.
    open_save_dialog(save, path);
}

// The chooser asked before replacing the name as typed; the name with the
// extension added is another file, and replacing it is asked here, in the
// chooser's own words.
void ask_to_replace(PendingSave* save, std::string path) {
    // For "/v/film.mp4" the prompt names "film.mp4" in "v", the last component of the parent
    // folder.
    char* name = g_filename_display_basename(path.c_str());
    char* folder_path = g_path_get_dirname(path.c_str());
    char* folder = g_filename_display_basename(folder_path);
    const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
    GtkWidget* prompt = gtk_message_dialog_new(
        save->parent, flags, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
        "A file named \u201c%s\u201d already exists.  Do you want to replace it?", name);
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(prompt),
        "The file already exists in \u201c%s\u201d.  Replacing it will overwrite its contents.", folder);
    gtk_dialog_add_button(GTK_DIALOG(prompt), "_Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(prompt), "_Replace", GTK_RESPONSE_ACCEPT);
    // A Return pressed once too often keeps the file.
    gtk_dialog_set_default_response(GTK_DIALOG(prompt), GTK_RESPONSE_CANCEL);
    g_free(name);
    g_free(folder_path);
    g_free(folder);
    // Owned by the prompt's response handler, which frees it.
    auto* pending = new PendingReplace{save, std::move(path)};
    g_signal_connect(prompt, "response", G_CALLBACK(on_replace_response), pending);
    gtk_widget_show(prompt);
}

void on_save_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<PendingSave*>(data);
    std::optional<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        // The chooser has already confirmed overwriting this exact name.
        if (char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            chosen = path;
            g_free(path);
        }
    }
    g_object_unref(dialog);
    if (chosen) {
        // For example, "/v/film" with an MP4 filter becomes "/v/film.mp4". The user is asked only
        // if that differs and exists, since the chooser checked "/v/film".
        std::string written = with_default_extension(*chosen, default_extension(pending->filters));
        if (written != *chosen && g_file_test(written.c_str(), G_FILE_TEST_EXISTS)) {
            return ask_to_replace(pending, std::move(written));
        }
        chosen = std::move(written);
    }
    answer_save(pending, std::move(chosen));
}

void open_save_dialog(PendingSave* pending, const std::string& proposed) {
    GtkFileChooserNative* chooser = new_chooser(pending->parent, "Save File", GTK_FILE_CHOOSER_ACTION_SAVE);
    GtkFileChooser* file_chooser = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
    add_filters(file_chooser, pending->filters);
    // An empty proposal leaves the chooser's own folder and name.
    if (!proposed.empty()) {
        char* folder = g_path_get_dirname(proposed.c_str());
        char* name = g_path_get_basename(proposed.c_str());
        // A bare name has the dirname ".", which is not absolute, so only the name is set.
        // "/v/film" sets the folder "/v" and the name "film".
        if (g_path_is_absolute(folder)) gtk_file_chooser_set_current_folder(file_chooser, folder);
        gtk_file_chooser_set_current_name(file_chooser, name);
        g_free(folder);
        g_free(name);
    }
    // The record passes to on_save_response, which also drops the chooser's only reference.
    g_signal_connect(chooser, "response", G_CALLBACK(on_save_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

std::string extension_pattern(const std::string& extension) {
    std::string pattern = "*.";
    // Each byte is handled alone. In the C locale the bytes of multi-byte UTF-8 characters are not
    // letters, so they are copied unchanged.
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
    // The record and the chooser are both released in on_open_response.
    g_signal_connect(chooser, "response", G_CALLBACK(on_open_response), new PendingOpen{std::move(answer)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

std::string with_default_extension(const std::string& path, const std::string& extension) {
    // Only '/' separates folders, and the name starts after the last one.
    const std::size_t slash = path.rfind('/');
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    if (extension.empty() || name_start == path.size()) return path;
    const std::size_t dot = path.rfind('.');
    // A dot in a folder name starts no extension. In "/v.d/film" the last dot is at 2, before
    // name_start 5, which gives "/v.d/film.mp4".
    if (dot == std::string::npos || dot <= name_start) return path + "." + extension;
    if (dot + 1 == path.size()) return path + extension;
    return path;
}

void show_save_dialog(GtkWindow* parent, const std::string& proposed, const std::vector<FileFilter>& filters,
                      SaveAnswer answer) {
    // The filters are copied into the record, so the caller's vector need not outlive the dialogs.
    open_save_dialog(new PendingSave{parent, filters, std::move(answer)}, proposed);
}

}  // namespace tavelmoor::gtk
