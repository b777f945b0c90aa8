/*
 * Builds the web view for the embedded page and connects the handlers that keep it on that one
 * page. When a load commits, a flag is stored on the view under page_loaded_key. on_decide_policy
 * reads that flag and passes it to navigation_allowed, and load_page_again clears it so that the
 * recovery's one load is judged as a first load. The context-menu handlers store the mouse button
 * that opened the menu on the view. When the menu closes, they hand that button to
 * deliver_release.
 */
#include "platform/gtk/web_view.h"

#include "platform/gtk/asset_scheme.h"
#include "platform/gtk/message_box.h"
#include "platform/gtk/page_guard.h"
#include "platform/gtk/page_recovery.h"

namespace tavelmoor::gtk {

namespace {

// Returning FALSE for confirm and prompt dialogs leaves them to WebKit's default handling.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_ALERT) return FALSE;
    show_message_box(static_cast<GtkWindow*>(data), webkit_script_dialog_get_message(dialog));
    return TRUE;  // the alert returns at once; the box stays up on its own
}

// Any non-null value under this key means a load has committed.
const char* const page_loaded_key = "tavelmoor-page-loaded";

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
    // Response and new-window decisions are left to WebKit.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const bool page_loaded = g_object_get_data(G_OBJECT(view), page_loaded_key) != nullptr;
    // A request with no URI is refused along with any that navigation_allowed rejects.
    if (uri != nullptr &&
        navigation_allowed(uri, webkit_navigation_action_get_navigation_type(action), page_loaded)) {
        return FALSE;
    }
    // Ignoring and returning TRUE settles the decision, so the navigation does not happen.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// Once the page is in the view, no later load may replace it.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    // Only load_page_again clears this flag again.
    if (event == WEBKIT_LOAD_COMMITTED) g_object_set_data(G_OBJECT(view), page_loaded_key, GINT_TO_POINTER(1));
}

// The one load that the guard lets through after the first: the page's web
// process has ended, so there is no page left whose project a load could
// replace.
void load_page_again(WebKitWebView* view) {
    // Cleared before the load starts, because the navigation decision for this very load reads the
    // flag.
    g_object_set_data(G_OBJECT(view), page_loaded_key, nullptr);
    webkit_web_view_load_uri(view, page_url);
}

const char* const menu_button_key = "tavelmoor-menu-button";

gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult*,
                         gpointer) {
    // Returning TRUE shows no menu; no button is stored, so a dismissal would find 0.
    if (!trim_context_menu(menu)) return TRUE;  // no menu at all
    guint button = 0;
    // A menu opened by keyboard, or with no event, stores 0, and its dismissal then delivers no
    // release.
    if (event != nullptr && gdk_event_get_event_type(event) == GDK_BUTTON_PRESS) {
        gdk_event_get_button(event, &button);
    }
    g_object_set_data(G_OBJECT(view), menu_button_key, GUINT_TO_POINTER(button));
    return FALSE;
}

void on_context_menu_dismissed(WebKitWebView* view, gpointer) {
    // Stealing removes the value, so a second dismissal delivers nothing; a missing value reads as
    // 0.
    const guint button = GPOINTER_TO_UINT(g_object_steal_data(G_OBJECT(view), menu_button_key));
    if (button != 0) deliver_release(view, button);
}

}  // namespace

WebKitWebView* new_page_view(WebKitWebContext* context, const BridgeHost* host) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();

    WebKitWebsitePolicies* policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // WebKitGTK binds no zoom keys of its own; the page zoom stays at 1.

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, "website-policies", policies,
                                              "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_unref(policies);
    g_object_unref(content);
    install_bridge(view, host);

    // The host's window is the handler's data, so alerts appear over it.
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), host->window);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
    g_signal_connect(view, "context-menu-dismissed", G_CALLBACK(on_context_menu_dismissed), nullptr);
    // The recovery is given load_page_again, so its reload clears the loaded flag first.
    recover_ended_page(view, host->window, load_page_again);
    return view;
}

}  // namespace tavelmoor::gtk
