#include "platform/gtk/page_recovery.h"

#include <unistd.h>

#include <cstdio>

#include "platform/gtk/message_box.h"
#include "platform/gtk/start_up_guard.h"

namespace tavelmoor::gtk {

// Sorts a page ending into three outcomes: before any finished load, right after a reload, or
// otherwise. The timer and flags that decide it are kept by the load and ending handlers below.
AfterEnding after_ending(const PageLoads& loads, std::int64_t now) {
    // A negative finished_at means no load has finished, which leaves the case to the start-up
    // handling.
    if (loads.finished_at < 0) return AfterEnding::left_to_start_up;
    // Staying gone needs an earlier reload that is still loading or that finished less than
    // settle_time ago, in now's monotonic units. With a finish at 100, an ending at
    // 100+settle_time−1 stays gone, while one at 100+settle_time loads again.
    if (loads.reloaded && (loads.reloading || now - loads.finished_at < settle_time)) return AfterEnding::stay_gone;
    return AfterEnding::load_again;
}

std::string ending_message(WebKitWebProcessTerminationReason reason, AfterEnding next) {
    std::string text;
    switch (reason) {
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            text = "Die Seite des Editors hat zu viel Speicher gebraucht und wurde beendet";
            break;
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            text = "Die Seite des Editors wurde beendet";
            break;
        default:
            text = "Die Seite des Editors ist abgestürzt";
            break;
    }
    // The load_again text already says the page was reloaded, since it shows just before the
    // reload starts.
    if (next == AfterEnding::stay_gone) {
        return text +
               ", gleich nachdem sie neu geladen wurde. Das Projekt darin ist verloren. Der Editor lädt sie nicht "
               "noch einmal: Schließen Sie das Fenster und starten Sie den Editor neu.";
    }
    return text + ". Das Projekt darin ist verloren. Der Editor wurde neu geladen und ist leer.";
}

namespace {

struct Recovery {
    void (*load_page)(WebKitWebView*);
    PageLoads loads;
};

// The window that the page's messages go to; the program has that one.
GtkWindow* message_parent = nullptr;

// WebKit cannot start a web process for the page once more; it would end the
// program with SIGTRAP. The user reads why, and it ends as a failed start
// does.
[[noreturn]] void fail_loading_again(const std::string& cause) {
    // The cause goes to stderr first, so it is recorded even if no box can show.
    std::fprintf(stderr, "error while loading the editor's page again: %s\n", cause.c_str());
    std::fflush(stderr);
    show_message_and_wait(message_parent, "Die Seite des Editors ließ sich nicht neu laden; das Projekt darin ist "
                                          "verloren, und der Editor wird beendet.\n\n" + cause);
    // _exit skips stdio's own flushing, so every stream is flushed here.
    std::fflush(nullptr);
    _exit(101);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto& loads = static_cast<Recovery*>(data)->loads;
    // Stamps the time that settle_time is measured from and ends the reload in progress.
    loads.finished_at = g_get_monotonic_time();
    loads.reloading = false;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto& recovery = *static_cast<Recovery*>(data);
    const AfterEnding next = after_ending(recovery.loads, g_get_monotonic_time());
    if (next == AfterEnding::left_to_start_up) return;
    // The box is non-modal, so the reload below starts while it is still shown.
    show_message_box(message_parent, ending_message(reason, next));
    if (next == AfterEnding::stay_gone) return;
    // Set before loading, so an ending during this load is taken as stay_gone.
    recovery.loads.reloaded = true;
    recovery.loads.reloading = true;
    guard_load_again(view, fail_loading_again);
    recovery.load_page(view);
}

void free_recovery(gpointer data) { delete static_cast<Recovery*>(data); }

}  // namespace

void recover_ended_page(WebKitWebView* view, GtkWindow* window, void (*load_page)(WebKitWebView* view)) {
    // A single global, so a later call replaces the parent for every view.
    message_parent = window;
    auto* recovery = new Recovery{load_page, {}};
    // The record is freed together with the view, which outlives the signal handlers that read it.
    g_object_set_data_full(G_OBJECT(view), "tavelmoor-page-recovery", recovery, free_recovery);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), recovery);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), recovery);
}

}  // namespace tavelmoor::gtk
