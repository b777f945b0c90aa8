#include "platform/gtk/web_view.h"

#include <string>

#include "platform/gtk/asset_scheme.h"
#include "platform/gtk/message_box.h"

namespace tavelmoor::gtk {

namespace {

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_ALERT) return FALSE;
    show_message_box(static_cast<GtkWindow*>(data), webkit_script_dialog_get_message(dialog));
    return TRUE;  // the alert returns at once; the box stays up on its own
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string own_prefix = std::string(page_scheme) + "://";
    if (uri != nullptr && std::string(uri).starts_with(own_prefix)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace

WebKitWebView* new_page_view(WebKitWebContext* context, const BridgeHost* host) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    install_bridge(content, host);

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

    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), host->window);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    return view;
}

}  // namespace tavelmoor::gtk
