#include "lib.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "commands/command_dispatcher.h"
#include "platform/child_registry.h"
#include "platform/gtk/asset_scheme.h"
#include "platform/gtk/bridge.h"
#include "platform/gtk/event_channel.h"
#include "platform/gtk/main_window.h"
#include "platform/gtk/start_up_guard.h"
#include "platform/gtk/web_view.h"

namespace tavelmoor {

namespace {

// The application context, fixed at build time. The page and the icons are
// embedded by the build (platform/gtk/embedded_file.h); the companion
// executables ffmpeg and ffprobe are placed beside the executable by the
// build and found there by the child-process layer.
struct AppContext {
    const char* product_name;
    const char* version;
    // Also the program name: window class and the web view's data folder.
    const char* identifier;
    gtk::WindowConfig window;
};

constexpr AppContext app_context{
    .product_name = "Tavelmoor Video Editor",
    .version = "0.1.0",
    .identifier = "org.tavelmoor.videoeditor",
    .window = {.label = "main",
               .title = "Tavelmoor Video Editor",
               .width = 1440,
               .height = 900,
               .min_width = 1024,
               .min_height = 640},
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    _exit(101);
}

[[noreturn]] void fail_setting_up(const std::string& cause) { fail("error while setting up the application: " + cause); }

}  // namespace

void run() {
    // FFmpeg and ffprobe end with the program, whichever way it ends.
    platform::stop_children_on_end_signals();
    g_set_prgname(app_context.identifier);
    g_set_application_name(app_context.product_name);
    // GTK gets no command line: arguments change nothing.
    if (!gtk_init_check(nullptr, nullptr)) {
        fail("error while running the application: cannot open the display");
    }

    // The page's services: its scheme with the embedded assets, then the
    // bridge (file dialogs and message box, then the commands, whose child
    // processes run through the command layer).
    WebKitWebContext* web = webkit_web_context_get_default();
    webkit_web_context_set_cache_model(web, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    gtk::register_page_scheme(web);

    auto window = gtk::new_main_window(app_context.window);
    if (!window) fail_setting_up(window.error());
    if (auto helpers = gtk::check_web_helpers(); !helpers) fail_setting_up(helpers.error());

    // Lives until the process ends.
    static gtk::BridgeHost host{*window, nullptr, command_dispatcher};
    WebKitWebView* view = gtk::new_page_view(web, &host);
    gtk::guard_start_up(view, fail_setting_up);
    host.app = gtk::make_app_handle(view);

    gtk_container_add(GTK_CONTAINER(*window), GTK_WIDGET(view));
    webkit_web_view_load_uri(view, gtk::page_url);
    gtk_widget_show_all(GTK_WIDGET(*window));
    gtk_window_present(*window);

    gtk_main();

    // The window is closed: end at once. Command tasks still running on
    // worker threads end with the process and answer nothing; no destructor
    // or exit handler runs that could wait for them. Their children go first.
    platform::stop_running_children();
    std::fflush(nullptr);
    _exit(0);
}

}  // namespace tavelmoor
