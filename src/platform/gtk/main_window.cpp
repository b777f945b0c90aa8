/*
 * Builds the hidden top-level window with its title, sizes and icons decoded from embedded PNGs.
 * The icons are decoded first, so a damaged one fails the call before any window exists. The
 * pixbufs then go to the window and become the default for later dialogs.
 */
#include "platform/gtk/main_window.h"

#include "platform/gtk/embedded_file.h"

namespace tavelmoor::gtk {

namespace {

std::expected<GdkPixbuf*, std::string> decode_icon(const EmbeddedFile& file) {
    auto bytes = decompress(file);
    if (!bytes) return std::unexpected(bytes.error());
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* error = nullptr;
    // Both steps must succeed, and close is where a truncated image is reported. Either failure
    // sets error, so error->message is valid below.
    if (!gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes->data()), bytes->size(), &error) ||
        !gdk_pixbuf_loader_close(loader, &error)) {
        std::string message = "cannot decode the icon " + std::string(file.path) + ": " + error->message;
        g_error_free(error);
        g_object_unref(loader);
        return std::unexpected(message);
    }
    // The loader owns its pixbuf. This extra reference survives the loader's unref and passes to
    // the caller.
    GdkPixbuf* pixbuf = GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
    g_object_unref(loader);
    return pixbuf;
}

// All embedded icon sizes; the window manager picks the one it needs.
std::expected<GList*, std::string> decode_icons() {
    GList* icons = nullptr;
    for (const EmbeddedFile& file : icon_files()) {
        auto pixbuf = decode_icon(file);
        if (!pixbuf) {
            // The pixbufs decoded so far are released, so a partial icon set is never used.
            g_list_free_full(icons, g_object_unref);
            return std::unexpected(pixbuf.error());
        }
        // Appending keeps the embedded order of the sizes.
        icons = g_list_append(icons, *pixbuf);
    }
    return icons;
}

}  // namespace

std::expected<GtkWindow*, std::string> new_main_window(const WindowConfig& config) {
    auto icons = decode_icons();
    if (!icons) return std::unexpected(icons.error());

    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, config.title);
    gtk_window_set_role(window, config.label);
    gtk_window_set_default_size(window, config.width, config.height);
    GdkGeometry limits{};
    limits.min_width = config.min_width;
    limits.min_height = config.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
    // The message boxes and dialogs carry the same icons.
    gtk_window_set_default_icon_list(*icons);
    gtk_window_set_icon_list(window, *icons);
    // Both setters take their own references, so this list and the references held here are
    // dropped.
    g_list_free_full(*icons, g_object_unref);

    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    return window;
}

}  // namespace tavelmoor::gtk
