#pragma once
// Starting a program as a child that cannot outlive this process: it leads
// a process group of its own and the system sends it SIGKILL when the
// thread that started it ends. All children are therefore started by one
// thread that lives as long as the process, whichever thread asks.

#include <sys/types.h>

#include <expected>
#include <string>

namespace tavelmoor::platform {

struct SpawnPlan {
    // Run as given: no search along PATH, no shell.
    const char* program;
    char* const* argv;
    char* const* envp;
    // Become the child's descriptors 0, 1 and 2; no other descriptor of
    // ours reaches it. Every signal starts at its default, none blocked.
    int stdin_fd;
    int stdout_fd;
    int stderr_fd;
};

// The child's pid, already listed in child_registry.h, or the reason it
// could not be started (as a rule the system's, such as "No such file or
// directory" for a missing program).
std::expected<pid_t, std::string> spawn_process(const SpawnPlan& plan);

}  // namespace tavelmoor::platform
