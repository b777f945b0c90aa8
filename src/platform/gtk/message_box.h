#pragma once
// The native message box that stands in for the page's alert.

#include <gtk/gtk.h>

#include <string>

namespace tavelmoor::gtk {

// Shows `text` in a non-modal message box over `parent`, titled like the
// parent, and returns at once; the box closes itself when answered.
void show_message_box(GtkWindow* parent, const std::string& text);

// Shows `text` in a modal message box over `parent` and returns once it is
// answered: for a message that must be read before the program ends.
void show_message_and_wait(GtkWindow* parent, const std::string& text);

}  // namespace tavelmoor::gtk
