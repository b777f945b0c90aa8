#include "platform/gtk/script_reply.h"

#include <memory>
#include <utility>

namespace tavelmoor::gtk {

namespace {

struct PendingAnswer {
    WebKitScriptMessageReply* reply;
    std::string json;

    PendingAnswer(WebKitScriptMessageReply* reply, std::string json) : reply(reply), json(std::move(json)) {}
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;
    ~PendingAnswer() { webkit_script_message_reply_unref(reply); }
};

void answer(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& json) {
    JSCValue* value = jsc_value_new_from_json(context, json.c_str());
    if (value == nullptr) {
        jsc_context_clear_exception(context);
        webkit_script_message_reply_return_error_message(reply, "the native answer is not valid JSON");
        return;
    }
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

// The result of a script that does nothing comes in WebKit's current
// context. The answer is made in it and sent in the same turn of the main
// loop, before WebKit's timer could drop that context.
void on_current_context(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingAnswer> pending(static_cast<PendingAnswer*>(data));
    GError* error = nullptr;
    JSCValue* nothing = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (nothing == nullptr) {
        const std::string message =
            std::string("the page is gone before its answer: ") + (error != nullptr ? error->message : "no result");
        g_clear_error(&error);
        webkit_script_message_reply_return_error_message(pending->reply, message.c_str());
        return;
    }
    answer(pending->reply, jsc_value_get_context(nothing), pending->json);
    g_object_unref(nothing);
}

}  // namespace

void return_json(WebKitWebView* view, WebKitScriptMessageReply* reply, std::string json) {
    auto* pending = new PendingAnswer(reply, std::move(json));
    // The task that carries the callback holds the view until it has run.
    webkit_web_view_evaluate_javascript(view, "null", -1, nullptr, nullptr, nullptr, on_current_context, pending);
}

}  // namespace tavelmoor::gtk
