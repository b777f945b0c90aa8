/*
 * Starts each task body on a fresh detached thread, and turns the system's refusal, which
 * std::thread reports by throwing, into an error text.
 */
#include "platform/task_runtime.h"

#include <system_error>
#include <thread>

namespace tavelmoor::platform {

std::expected<void, std::string> start_task(std::function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error& error) {
        // The thread constructor throws std::system_error when the system cannot start a thread;
        // body has then not run.
        return std::unexpected(std::string("cannot start a task thread: ") + error.what());
    }
    return {};
}

}  // namespace tavelmoor::platform
