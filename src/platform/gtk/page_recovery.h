#pragma once
// What the window does when the web process that runs the editor's page ends
// after the page has loaded. The page, and the project that lives only in
// it, are gone with it; left alone, the window would keep its last picture
// and answer no click. The user is told, and the page is loaded once more,
// empty, but never in a loop: a page that ends again right after it was
// loaded once more stays gone.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>

namespace tavelmoor::gtk {

// The page's loads as far as the recovery needs them; times are
// g_get_monotonic_time() microseconds.
struct PageLoads {
    std::int64_t finished_at = -1;  // the last load that finished; -1: none yet
    bool reloaded = false;          // the page was loaded once more after an ending
    bool reloading = false;         // that load has not finished yet
};

// A loaded-again page that ends within this time after its load finished
// ends "at once": another load would most likely end the same way.
inline constexpr std::int64_t settle_time = 10'000'000;

enum class AfterEnding {
    left_to_start_up,  // the page never finished loading: a failed start
    load_again,
    stay_gone,
};

AfterEnding after_ending(const PageLoads& loads, std::int64_t now);

// What the user reads when the page ended and the window does `next`
// (load_again or stay_gone).
std::string ending_message(WebKitWebProcessTerminationReason reason, AfterEnding next);

// Watches the view's web process: when it ends after the page has loaded,
// shows the message over `window` and loads the page again with `load_page`,
// or leaves it gone.
void recover_ended_page(WebKitWebView* view, GtkWindow* window, void (*load_page)(WebKitWebView* view));

}  // namespace tavelmoor::gtk
