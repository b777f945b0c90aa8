#pragma once
// Runs work on the GTK main thread, from any thread.

#include <functional>

namespace tavelmoor::gtk {

// Queues `work` to run on the main loop's thread and returns at once. Unlike
// g_main_context_invoke, this never runs the work on the calling thread, not
// even before the main loop has started: WebKit may only be touched from the
// main thread.
void post_to_main_thread(std::move_only_function<void()> work);

}  // namespace tavelmoor::gtk
