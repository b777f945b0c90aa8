#pragma once
// The custom URI scheme that serves the embedded page to the web view.

#include <webkit2/webkit2.h>

#include <string_view>

namespace tavelmoor::gtk {

inline constexpr std::string_view page_scheme = "tavelmoor";
// Where the web view opens the page.
inline constexpr const char* page_url = "tavelmoor://localhost/index.html";

// Registers the scheme on the context: the embedded files, decompressed, by
// path ("/" is the page). The scheme is secure (module scripts and media
// APIs work as on https), CORS-enabled (the page's crossorigin module script
// loads) and local (the page may load file:// URLs, which is how its video
// element reaches the user's files).
void register_page_scheme(WebKitWebContext* context);

}  // namespace tavelmoor::gtk
