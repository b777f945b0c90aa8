#pragma once
// The event channel from the native side to the page: the window host's
// AppHandle.

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>

#include "commands/host.h"

namespace tavelmoor::gtk {

// The script that hands one event to the page's listener registry. The
// payload is JSON made by this program, which is also a valid JavaScript
// expression.
std::string event_script(std::string_view event, std::string_view payload_json);

// The application handle of a web view: emit() may be called from any thread
// and runs the event script on the main thread. Events for a view that is
// gone are dropped.
std::shared_ptr<AppHandle> make_app_handle(WebKitWebView* view);

}  // namespace tavelmoor::gtk
