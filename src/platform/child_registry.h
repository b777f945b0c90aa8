#pragma once
// The process groups of the children that are still running, so that they
// can be ended with the program. Every child leads a group of its own; a
// group is listed from its start until its leader is reaped.
//
// The system already kills each child when this process ends, however it
// ends (see spawn_process.h); the list adds what that cannot reach: anything
// a child started itself, on an orderly end and on the usual signals to end.

#include <sys/types.h>

namespace tavelmoor::platform {

// Adds a group. False when the list is full: the child then still runs, and
// still ends with the process, but its own children would not.
bool remember_child_group(pid_t group);

// Takes a group off the list; to be called before its leader is reaped, as
// the number is free for reuse after that.
void forget_child_group(pid_t group);

// Kills every listed group with SIGKILL. Async-signal-safe: a signal
// handler may call it.
void stop_running_children() noexcept;

// SIGTERM, SIGINT and SIGHUP (each unless it is ignored, as under nohup)
// first stop the running children, then end the program as that signal
// would have.
void stop_children_on_end_signals();

}  // namespace tavelmoor::platform
