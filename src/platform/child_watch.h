#pragma once
// Following one started child to its end, on the calling thread: its two
// output streams line by line, its exit, its silence. Used by start_child
// (child_process.h), which says what the events mean.

#include <sys/types.h>

#include <chrono>

#include "platform/channel.h"
#include "platform/child_process.h"
#include "platform/unique_fd.h"

namespace tavelmoor::platform {

// Sends every line of both streams, then the termination, then closes the
// channel. Kills the child's group when it writes nothing for
// `silence_limit` (zero: never) and what is left of the group once the child
// has exited; reaps the child and takes its group off the list of running
// children (child_registry.h) before the termination is sent.
void watch_child(pid_t pid, UniqueFd stdout_fd, UniqueFd stderr_fd, std::chrono::milliseconds silence_limit,
                 const Channel<ChildEvent>::Sender& sender);

}  // namespace tavelmoor::platform
