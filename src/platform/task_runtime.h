#pragma once
// The run time of the command tasks: every task gets a thread of its own,
// detached at once, so any number of tasks can wait at the same time without
// holding each other up and nothing has to be joined when the process ends.

#include <expected>
#include <functional>
#include <string>

namespace tavelmoor::platform {

// Starts body on a new detached thread. Fails only when the system refuses
// a new thread; body has then not run.
std::expected<void, std::string> start_task(std::function<void()> body);

}  // namespace tavelmoor::platform
