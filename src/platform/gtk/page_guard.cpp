/*
 * Decides which navigations and context-menu items the web view may use, and makes up for a button
 * release that the menu swallowed. The first two functions are plain checks. trim_context_menu
 * applies the item check to WebKit's menu, and deliver_release builds a GDK event and feeds it to
 * the view.
 */
#include "platform/gtk/page_guard.h"

#include <string>

#include "platform/gtk/asset_scheme.h"

namespace tavelmoor::gtk {

bool navigation_allowed(std::string_view uri, WebKitNavigationType type, bool page_loaded) {
    // Once the page is loaded, every navigation is refused, its own address included.
    if (page_loaded) return false;
    if (type == WEBKIT_NAVIGATION_TYPE_RELOAD || type == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD) return false;
    const std::string own_prefix = std::string(page_scheme) + "://";
    // Only addresses in the page scheme followed by "://" pass, so other schemes, http included,
    // are refused.
    return uri.starts_with(own_prefix);
}

bool kept_in_context_menu(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
            return true;
        default:
            return false;
    }
}

bool trim_context_menu(WebKitContextMenu* menu) {
    // A copy of the list: removing an item changes the menu's own.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* entry = items; entry != nullptr; entry = entry->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(entry->data);
        // Separators go too, so kept items do not end up between stray dividers.
        if (webkit_context_menu_item_is_separator(item) ||
            !kept_in_context_menu(webkit_context_menu_item_get_stock_action(item))) {
            webkit_context_menu_remove(menu, item);
        }
    }
    g_list_free(items);
    return webkit_context_menu_get_n_items(menu) > 0;
}

void deliver_release(WebKitWebView* view, guint button) {
    GtkWidget* widget = GTK_WIDGET(view);
    GdkWindow* window = gtk_widget_get_window(widget);
    // There is no GdkWindow before the view is realized. Button 0 is no button, and GDK's button
    // masks stop at button 5.
    if (window == nullptr || button == 0 || button > 5) return;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
    if (pointer == nullptr) return;
    GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
    GdkEventButton& event = release->button;
    event.window = GDK_WINDOW(g_object_ref(window));
    event.send_event = TRUE;
    event.time = GDK_CURRENT_TIME;
    event.button = button;
    GdkModifierType mask{};
    // The position is read now, after the menu closed, relative to the view's window.
    gdk_window_get_device_position_double(window, pointer, &event.x, &event.y, &mask);
    gdk_device_get_position_double(pointer, nullptr, &event.x_root, &event.y_root);
    // As for any release: the state holds the button that goes up.
    event.state = static_cast<guint>(mask) | (GDK_BUTTON1_MASK << (button - 1));
    gdk_event_set_device(release, pointer);
    gtk_widget_event(widget, release);
    gdk_event_free(release);  // drops the window's reference too
}

}  // namespace tavelmoor::gtk
