// The page ↔ native bridge, the one place of its format on the native side
// (ui/src/host.ts is the page's side).
//
// The page posts plain JSON objects to the script message handler
// "tavelmoor", registered with reply, so each postMessage returns a promise
// that the native side settles exactly once:
//
//   {"op":"invoke","cmd":NAME,"args":{...}}
//       resolves with the command's JSON result, or rejects with an Error
//       whose message is the error text: "Command NAME not found" when the
//       dispatcher declines, the argument error, or the command's own text.
//   {"op":"open","multiple":BOOL,"filters":[{"name":TEXT,"extensions":[TEXT]}]}
//       resolves null when cancelled, else the array of picked paths.
//   {"op":"save","defaultPath":TEXT,"filters":[...]}
//       resolves null when cancelled, else the chosen path.
//   A path that is not valid UTF-8 cannot be a string of the page: in both
//   answers it comes as {"path":TEXT,"error":TEXT} instead, the path
//   lossily decoded (for the user to read, not to open) and why it is
//   refused.
//   {"op":"message","text":TEXT}
//       shows a non-modal message box and resolves null at once.
//
// Events travel the other way through event_channel.cpp. The page's own
// window.alert shows the same message box (web_view.cpp).
//
// Commands answer from their worker threads; every answer is carried to the
// main thread before it touches WebKit.

#include "platform/gtk/bridge.h"

#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/value.h"
#include "platform/gtk/file_dialogs.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/message_box.h"
#include "platform/gtk/script_reply.h"
#include "text/utf8_lossy.h"

namespace tavelmoor::gtk {

namespace {

// How a promise is settled: with a JSON value, or rejected with a text.
struct Settlement {
    bool rejected = false;
    std::string text;  // JSON when resolved, the error message when rejected
};

// The page's promise for one message. Any thread may settle it, once; the
// WebKit objects are only touched, and released, on the main thread. It
// keeps no script context of the message: an answer's value is made when it
// is sent (script_reply.h).
class PagePromise {
public:
    PagePromise(WebKitScriptMessageReply* reply, WebKitWebView* view)
        : reply_(webkit_script_message_reply_ref(reply)), view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {}
    PagePromise(const PagePromise&) = delete;
    PagePromise& operator=(const PagePromise&) = delete;

    ~PagePromise() {
        if (!settled_.exchange(true)) {
            post_to_main_thread([reply = reply_, view = view_] {
                webkit_script_message_reply_unref(reply);
                g_object_unref(view);
            });
        }
    }

    void resolve(std::string json) { settle({false, std::move(json)}); }
    // WebKit reads the message as UTF-8.
    void reject(std::string message) { settle({true, utf8_lossy(message)}); }

private:
    void settle(Settlement settlement) {
        if (settled_.exchange(true)) return;
        post_to_main_thread([reply = reply_, view = view_, settlement = std::move(settlement)]() mutable {
            if (settlement.rejected) {
                webkit_script_message_reply_return_error_message(reply, settlement.text.c_str());
                webkit_script_message_reply_unref(reply);
            } else {
                return_json(view, reply, std::move(settlement.text));
            }
            g_object_unref(view);
        });
    }

    WebKitScriptMessageReply* reply_;
    WebKitWebView* view_;
    std::atomic<bool> settled_{false};
};

using Promise = std::shared_ptr<PagePromise>;

std::string text_member(const json::Value& message, std::string_view key) {
    const json::Value* value = message.find(key);
    const std::string* text = value != nullptr ? value->as_string() : nullptr;
    return text != nullptr ? *text : std::string();
}

bool bool_member(const json::Value& message, std::string_view key) {
    const json::Value* value = message.find(key);
    const bool* flag = value != nullptr ? value->as_bool() : nullptr;
    return flag != nullptr && *flag;
}

// Entries that are not {name, extensions} objects are skipped.
std::vector<FileFilter> filters_member(const json::Value& message) {
    std::vector<FileFilter> filters;
    const json::Value* value = message.find("filters");
    const json::Array* list = value != nullptr ? value->as_array() : nullptr;
    if (list == nullptr) return filters;
    for (const json::Value& entry : *list) {
        const json::Value* extensions = entry.find("extensions");
        const json::Array* names = extensions != nullptr ? extensions->as_array() : nullptr;
        if (names == nullptr) continue;
        FileFilter filter{text_member(entry, "name"), {}};
        for (const json::Value& name : *names) {
            if (const std::string* text = name.as_string()) filter.extensions.push_back(*text);
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

void invoke(const BridgeHost& host, const json::Value& message, Promise promise) {
    std::string name = text_member(message, "cmd");
    const json::Value* args = message.find("args");
    Call call{name, args != nullptr ? *args : json::Value{json::Object{}}, host.app,
              [promise](Outcome outcome) {
                  if (outcome) {
                      promise->resolve(std::move(*outcome));
                  } else {
                      promise->reject(std::move(outcome.error()));
                  }
              }};
    if (!host.dispatch(std::move(call))) promise->reject("Command " + name + " not found");
}

void open_files(const BridgeHost& host, const json::Value& message, Promise promise) {
    show_open_dialog(host.window, bool_member(message, "multiple"), filters_member(message),
                     [promise](std::optional<std::vector<std::string>> picked) {
                         if (!picked) return promise->resolve("null");
                         std::string list = "[";
                         for (const std::string& path : *picked) {
                             if (list.size() > 1) list += ',';
                             list += path_json(path);
                         }
                         promise->resolve(list + "]");
                     });
}

void save_file(const BridgeHost& host, const json::Value& message, Promise promise) {
    show_save_dialog(host.window, text_member(message, "defaultPath"), filters_member(message),
                     [promise](std::optional<std::string> chosen) {
                         if (!chosen) return promise->resolve("null");
                         promise->resolve(path_json(*chosen));
                     });
}

void handle(const BridgeHost& host, const json::Value& message, Promise promise) {
    const std::string op = text_member(message, "op");
    if (op == "invoke") return invoke(host, message, std::move(promise));
    if (op == "open") return open_files(host, message, std::move(promise));
    if (op == "save") return save_file(host, message, std::move(promise));
    if (op == "message") {
        show_message_box(host.window, text_member(message, "text"));
        return promise->resolve("null");
    }
    promise->reject("unknown bridge operation: " + op);
}

// What the message handler answers for: the view's page, through the host.
struct BridgeEnds {
    const BridgeHost* host;
    WebKitWebView* view;  // owns the content manager that calls the handler
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
    const auto& ends = *static_cast<const BridgeEnds*>(data);
    const BridgeHost& host = *ends.host;
    auto promise = std::make_shared<PagePromise>(reply, ends.view);
    char* text = jsc_value_to_json(value, 0);
    auto message = json::parse(text != nullptr ? text : "");
    g_free(text);
    if (!message || message->as_object() == nullptr) {
        promise->reject("the bridge message is not a JSON object");
    } else {
        handle(host, *message, std::move(promise));
    }
    return TRUE;  // answered (now or later) through the promise
}

}  // namespace

std::string path_json(const std::string& path) {
    if (g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr)) return json::quote(path);
    return "{\"path\":" + json::quote(path) +
           ",\"error\":\"the path is not valid UTF-8; rename the file or the folder that holds it\"}";
}

void install_bridge(WebKitWebView* view, const BridgeHost* host) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    g_signal_connect_data(
        manager, "script-message-with-reply-received::tavelmoor", G_CALLBACK(on_message), new BridgeEnds{host, view},
        [](gpointer ends, GClosure*) { delete static_cast<BridgeEnds*>(ends); }, GConnectFlags{});
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "tavelmoor", nullptr);
}

}  // namespace tavelmoor::gtk
