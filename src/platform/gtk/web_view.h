#pragma once
// The web view that shows the editor's page.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/bridge.h"

namespace tavelmoor::gtk {

// Makes the web view with the bridge installed and the page's alert shown as
// a non-modal message box over `host.window`. Media may play with sound
// without a user gesture first. The view only ever shows the embedded page:
// navigation elsewhere (a dropped file, a link) and any reload or later load
// of the page itself are refused, and its context menu offers only the
// editing of text, so the project, which lives only in the page, cannot be
// lost that way. When the page's web process ends after all, the user is
// told and the page is loaded once more (page_recovery.h). The developer
// tools stay off.
WebKitWebView* new_page_view(WebKitWebContext* context, const BridgeHost* host);

}  // namespace tavelmoor::gtk
