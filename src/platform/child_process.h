#pragma once
// Child processes for the executables that lie beside the program: started
// without a shell, standard input, output and error on pipes, each child in
// a process group of its own and unable to outlive the program
// (spawn_process.h, child_registry.h). One thread per child reads both
// output streams; every line becomes one event, handed over through a
// channel with room for one event. The termination follows once both
// streams have ended, then the channel closes.
//
// A child that stays silent for its command's silence limit is taken for
// hung and its group is killed. Once a child has exited, whatever it left
// running in its group is killed too, and readers give up a stream that
// something outside the group still holds open after a short grace period.

#include <sys/types.h>

#include <chrono>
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
// The child has ended: its exit code, or the signal that ended it. When the
// child was stopped for writing nothing for its silence limit, that limit
// is given (and the signal is SIGKILL).
struct Terminated {
    std::optional<int> code;
    std::optional<int> signal;
    std::optional<std::chrono::milliseconds> silenced_after = std::nullopt;
};

using ChildEvent = std::variant<StdoutLine, StderrLine, ChildError, Terminated>;

// FFmpeg's progress report comes about twice a second, ffprobe answers
// within seconds; minutes of silence mean a hung child, not a slow one.
inline constexpr std::chrono::milliseconds default_silence_limit = std::chrono::minutes(10);

struct ChildCommand {
    std::filesystem::path program;
    std::vector<std::string> args;
    // How long the child may write nothing, on either stream, before it is
    // stopped; zero for no limit.
    std::chrono::milliseconds silence_limit = default_silence_limit;
};

struct RunningChild {
    // Also the number of the child's process group.
    pid_t pid = -1;
    // The write end of the child's standard input; closing it gives EOF.
    UniqueFd stdin_pipe;
    Channel<ChildEvent>::Receiver events;
};

// How long the readers wait for more output after the child has exited and
// nothing more has come; the child's own last output is already waiting in
// the pipes by then.
inline constexpr std::chrono::milliseconds exit_grace_period = std::chrono::seconds(2);

// The folder that holds the program's own executable.
std::expected<std::filesystem::path, std::string> own_executable_folder();

// A command for the executable `name` in the program's own folder. Fails only
// when that folder cannot be determined; a missing executable shows at start.
std::expected<ChildCommand, std::string> sidecar_command(std::string_view name);

// Starts the command; the error text is the operating system's reason.
// Dropping the result does not stop the child; the program's end does.
std::expected<RunningChild, std::string> start_child(const ChildCommand& command);

}  // namespace tavelmoor::platform
