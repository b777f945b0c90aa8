#include "platform/gtk/main_thread.h"

#include <glib.h>

namespace tavelmoor::gtk {

namespace {

using Work = std::move_only_function<void()>;

gboolean run_work(gpointer data) {
    (*static_cast<Work*>(data))();
    return G_SOURCE_REMOVE;
}

void free_work(gpointer data) { delete static_cast<Work*>(data); }

}  // namespace

void post_to_main_thread(std::move_only_function<void()> work) {
    // g_idle_add attaches to the global default context, which the main loop
    // runs; attaching a source is thread-safe and wakes the loop.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_work, new Work(std::move(work)), free_work);
}

}  // namespace tavelmoor::gtk
