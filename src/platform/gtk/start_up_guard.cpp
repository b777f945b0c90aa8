/*
 * Turns WebKit's fatal failures while the page is loading into a call of the caller's `fail`
 * function, and looks for WebKit's helper programs beside the library before any view exists. One
 * file-wide Guard holds the fail function and the ids of the handlers connected for it. Both
 * guard_start_up and guard_load_again arm it through guard_fatal_log, which first undoes any
 * earlier arming; the view's next finished load undoes it again. Only guard_start_up also watches
 * the web process ending.
 */
#include "platform/gtk/start_up_guard.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tavelmoor::gtk {
namespace {

using FailFunction = void (*)(const std::string&);

// An id of 0 means that handler is not connected; disarm returns the guard to this state.
struct Guard {
    FailFunction fail = nullptr;
    guint log_handler = 0;
    gulong load_handler = 0;
    gulong terminated_handler = 0;
};

// Arming again first removes what the earlier arming connected.
Guard guard;

// `fail` must not return: after a handler returns from a fatal log, GLib ends the program anyway.
void on_fatal_log(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    guard.fail(message ? message : "a fatal error of the web view");
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
    guard.fail(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                   ? "the web process ended before the page loaded: it exceeded its memory limit"
                   : "the web process ended before the page loaded");
}

// Removes each handler whose id is set, then clears the guard so that `fail` is null once no
// handler can reach it.
void disarm(WebKitWebView* view) {
    if (guard.log_handler != 0) g_log_remove_handler(nullptr, guard.log_handler);
    if (guard.load_handler != 0) g_signal_handler_disconnect(view, guard.load_handler);
    if (guard.terminated_handler != 0) g_signal_handler_disconnect(view, guard.terminated_handler);
    guard = Guard{};
}

// Connected only while armed, so the first finished load after arming is the one that disarms.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    // Loaded: from here on WebKit's own handling applies.
    if (event == WEBKIT_LOAD_FINISHED) disarm(view);
}

void guard_fatal_log(WebKitWebView* view, FailFunction fail) {
    disarm(view);
    guard.fail = fail;
    // The recursion flag lets the handler also catch a g_error logged from inside another log
    // handler.
    guard.log_handler = g_log_set_handler(
        nullptr, static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION), on_fatal_log,
        nullptr);
    guard.load_handler = g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace

// dladdr finds the file of the loaded library that holds webkit_web_view_new. canonical resolves
// links to that file, so the helper folder is looked for beside the real file. When dladdr finds
// nothing, nothing is checked and the result is success.
std::expected<void, std::string> check_web_helpers() {
    Dl_info library{};
    if (::dladdr(reinterpret_cast<void*>(&webkit_web_view_new), &library) == 0 || library.dli_fname == nullptr)
        return {};
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::canonical(library.dli_fname, error).parent_path() / "webkit2gtk-4.1";
    // The same error code covers both a failed canonical and a missing folder; either way nothing
    // is checked.
    if (error || !std::filesystem::is_directory(folder, error)) return {};
    for (const char* helper : {"WebKitWebProcess", "WebKitNetworkProcess"}) {
        const std::filesystem::path program = folder / helper;
        // errno still holds the reason from access here, so the message gives it, such as
        // "Permission denied".
        if (::access(program.c_str(), X_OK) != 0)
            return std::unexpected("cannot run the web view's helper " + program.string() + ": " +
                                   std::generic_category().message(errno));
    }
    return {};
}

void guard_start_up(WebKitWebView* view, void (*fail)(const std::string& cause)) {
    guard_fatal_log(view, fail);
    // Not done for a later load: a web process that ends after a load has started is handled by
    // the page recovery.
    guard.terminated_handler =
        g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
}

void guard_load_again(WebKitWebView* view, void (*fail)(const std::string& cause)) { guard_fatal_log(view, fail); }

}  // namespace tavelmoor::gtk
