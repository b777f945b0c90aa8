#pragma once
// The page ↔ native bridge; bridge.cpp describes the message format.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "commands/host.h"

namespace tavelmoor::gtk {

struct BridgeHost {
    GtkWindow* window;                // parent of the dialogs and message boxes
    std::shared_ptr<AppHandle> app;   // handed to every command
    bool (*dispatch)(Call call);      // the command handler; false declines
};

// A path of a file dialog's answer as JSON: a string, or for a path that is
// not valid UTF-8 (file names need not be, the page's strings must) the
// refusal {"path":TEXT,"error":TEXT} that names it lossily decoded.
std::string path_json(const std::string& path);

// Registers the script message handler "tavelmoor" (with reply) on the
// view's content manager, before the view loads its page. The host must
// outlive the view.
void install_bridge(WebKitWebView* view, const BridgeHost* host);

}  // namespace tavelmoor::gtk
