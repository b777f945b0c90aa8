#pragma once
// The main window: a GTK top-level window that hosts the web view.

#include <gtk/gtk.h>

#include <expected>
#include <string>

namespace tavelmoor::gtk {

struct WindowConfig {
    const char* label;  // also the window role
    const char* title;
    int width;
    int height;
    int min_width;
    int min_height;
};

// Makes the window (not yet shown) with its title, default size, minimum size
// and the application icons. Destroying it ends the main loop.
std::expected<GtkWindow*, std::string> new_main_window(const WindowConfig& config);

}  // namespace tavelmoor::gtk
