#pragma once
// Child processes for the executables that lie beside the program: started
// with posix_spawn (no shell), standard input, output and error on pipes.
// Each output stream is read on a thread of its own; every line becomes one
// event, handed over through a channel with room for one event. The
// termination follows once both streams have ended, then the channel closes.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/channel.h"
#include "platform/unique_fd.h"

namespace tavelmoor::platform {

// Raw bytes of one line of the child's standard output, its line feed
// included (the last line of a stream may come without one).
struct StdoutLine {
    std::string bytes;
};
struct StderrLine {
    std::string bytes;
};
// Reading one of the streams failed; that stream is then given up.
struct ChildError {
    std::string text;
};
// The child has ended: its exit code, or the signal that ended it.
struct Terminated {
    std::optional<int> code;
    std::optional<int> signal;
};

using ChildEvent = std::variant<StdoutLine, StderrLine, ChildError, Terminated>;

struct ChildCommand {
    std::filesystem::path program;
    std::vector<std::string> args;
};

struct RunningChild {
    pid_t pid = -1;
    // The write end of the child's standard input; closing it gives EOF.
    UniqueFd stdin_pipe;
    Channel<ChildEvent>::Receiver events;
};

// The folder that holds the program's own executable.
std::expected<std::filesystem::path, std::string> own_executable_folder();

// A command for the executable `name` in the program's own folder. Fails only
// when that folder cannot be determined; a missing executable shows at start.
std::expected<ChildCommand, std::string> sidecar_command(std::string_view name);

// Starts the command; the error text is the operating system's reason.
// Dropping the result does not stop the child.
std::expected<RunningChild, std::string> start_child(const ChildCommand& command);

}  // namespace tavelmoor::platform
