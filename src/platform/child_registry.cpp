#include "platform/child_registry.h"

#include <signal.h>

#include <atomic>
#include <cerrno>

namespace tavelmoor::platform {
namespace {

// Far more children than the machine could run at once; 0 marks a free slot.
constexpr int capacity = 4096;
std::atomic<pid_t> groups[capacity];
static_assert(std::atomic<pid_t>::is_always_lock_free, "the signal handler reads the list");

extern "C" void stop_children_then_end(int signal_number) {
    const int saved = errno;
    stop_running_children();
    // The signal stays blocked while its handler runs; once it returns, the
    // default action ends the program with the signal's own status.
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal_number, &fallback, nullptr);
    ::raise(signal_number);
    errno = saved;
}

}  // namespace

bool remember_child_group(pid_t group) {
    for (std::atomic<pid_t>& slot : groups) {
        pid_t free = 0;
        if (slot.load(std::memory_order_relaxed) == 0 && slot.compare_exchange_strong(free, group)) return true;
    }
    return false;
}

void forget_child_group(pid_t group) {
    for (std::atomic<pid_t>& slot : groups) {
        pid_t listed = group;
        if (slot.compare_exchange_strong(listed, 0)) return;
    }
}

void stop_running_children() noexcept {
    for (std::atomic<pid_t>& slot : groups)
        if (const pid_t group = slot.load(); group > 0) ::kill(-group, SIGKILL);
}

void stop_children_on_end_signals() {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current{};
        if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction handler{};
        handler.sa_handler = stop_children_then_end;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_RESTART;
        ::sigaction(signal_number, &handler, nullptr);
    }
}

}  // namespace tavelmoor::platform
