#pragma once
// What keeps the editor's page, and the project that lives only in it, in
// the web view: the navigations the view may take and the context menu it
// may show.

#include <string_view>

#include <webkit2/webkit2.h>

namespace tavelmoor::gtk {

// The view goes only to the embedded page, and only once: a reload, a step
// back or forward, or any later load of the page's own address would bring
// back an empty project. Only when the page's web process has ended, and the
// project with it, is the page taken for not loaded, so that it can be loaded
// once more.
bool navigation_allowed(std::string_view uri, WebKitNavigationType type, bool page_loaded);

// Of the web view's own context menu the page keeps only the editing of text
// (cut, copy, paste, delete, select all); everything else (back, forward,
// reload, opening or saving media, …) would leave or replace the page.
bool kept_in_context_menu(WebKitContextMenuAction action);

// Trims the menu to the kept items; false when none is left, so no menu shows.
bool trim_context_menu(WebKitContextMenu* menu);

// The release of the button that opened a context menu goes to the menu, so
// the page would take that button for still held, and take the next press
// of another button for a second button of the same gesture (no pointerdown,
// so no drag could start). Tells the view of the release once the menu is
// gone, at the pointer's place then.
void deliver_release(WebKitWebView* view, guint button);

}  // namespace tavelmoor::gtk
