/*
 * Sends native events to the page as script run in its web view. emit builds the script on the
 * calling thread and posts it to the main thread. There a weak reference decides whether the view
 * still exists, while the posted work keeps the handle alive.
 */
#include "platform/gtk/event_channel.h"

#include "json/value.h"
#include "platform/gtk/main_thread.h"

namespace tavelmoor::gtk {

namespace {

class WebViewApp final : public AppHandle, public std::enable_shared_from_this<WebViewApp> {
public:
    explicit WebViewApp(WebKitWebView* view) { g_weak_ref_init(&view_, view); }
    ~WebViewApp() override { g_weak_ref_clear(&view_); }
    WebViewApp(const WebViewApp&) = delete;
    WebViewApp& operator=(const WebViewApp&) = delete;

    void emit(std::string_view event, std::string payload_json) override {
        // shared_from_this keeps the handle, and view_ with it, alive until the work runs. This
        // requires shared_ptr ownership, which make_app_handle provides.
        post_to_main_thread([self = shared_from_this(), script = event_script(event, payload_json)] {
            // This is a strong reference, or null once the view is finalized. The unref below
            // balances it.
            auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&self->view_));
            if (view == nullptr) return;
            webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                                nullptr, nullptr, nullptr, nullptr, nullptr);
            g_object_unref(view);
        });
    }

private:
    GWeakRef view_;  // thread-safe weak reference
};

}  // namespace

std::string event_script(std::string_view event, std::string_view payload_json) {
    // The guard turns the call into a no-op while the page has not set up its registry.
    std::string script = "window.__TAVELMOOR__&&window.__TAVELMOOR__.emit(";
    script += json::quote(event);
    script += ',';
    script += payload_json;
    script += ')';
    return script;
}

std::shared_ptr<AppHandle> make_app_handle(WebKitWebView* view) { return std::make_shared<WebViewApp>(view); }

}  // namespace tavelmoor::gtk
