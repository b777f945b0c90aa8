#pragma once
// WebKitGTK starts its web process (and network process) as helper programs
// and, when one cannot be spawned, ends the whole program through g_error,
// with SIGTRAP. A failed start must instead end as start-up failures do
// (message, status 101), so the helpers are checked before the view is made
// and WebKit's fatal error is turned into that failure while the page has
// not loaded yet.

#include <webkit2/webkit2.h>

#include <expected>
#include <string>

namespace tavelmoor::gtk {

// The helper programs of the WebKitGTK library that this program runs on,
// in its folder <library folder>/webkit2gtk-4.1: each must be an executable
// file. Nothing is checked when that folder is not there (a different layout
// of the library; the guard below still catches the failure).
std::expected<void, std::string> check_web_helpers();

// Until the view has finished loading its first page, a fatal error that is
// logged (WebKit's "Unable to spawn a new child process: …") and the web
// process ending are given to `fail` with the cause, which must not return.
void guard_start_up(WebKitWebView* view, void (*fail)(const std::string& cause));

// The same for a load of the page once more after its web process ended,
// until that load has finished, but for the fatal error only: a web process
// that cannot be spawned or that dies before it has told WebKit who it is.
// (One that ends later is the page recovery's, page_recovery.h.)
void guard_load_again(WebKitWebView* view, void (*fail)(const std::string& cause));

}  // namespace tavelmoor::gtk
