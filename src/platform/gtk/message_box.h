#pragma once
// The native message box that stands in for the page's alert.

#include <gtk/gtk.h>

#include <string>

namespace tavelmoor::gtk {

// Shows `text` in a non-modal message box over `parent`, titled like the
// parent, and returns at once; the box closes itself when answered.
void show_message_box(GtkWindow* parent, const std::string& text);

}  // namespace tavelmoor::gtk
