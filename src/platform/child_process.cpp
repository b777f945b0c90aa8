/*
 * Starts an executable as a child process with three pipes, and starts a detached thread that
 * follows it. start_child checks the arguments, makes the pipes, builds a null-terminated argv and
 * spawns the child. It then closes this side's copies of the child's ends, so each stream ends
 * when the child closes it. The reader thread owns both read ends and a copy of the channel's
 * sender. The caller gets the pid, the stdin write end and the receiver.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/child_registry.h"
#include "platform/child_watch.h"
#include "platform/spawn_process.h"

extern char** environ;

namespace tavelmoor::platform {
namespace {

// The system's text for an errno value.
std::string os_error(int error) { return std::strerror(error); }

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

// Both ends are created with O_CLOEXEC; on failure the reason is the errno text.
std::expected<Pipe, std::string> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected("cannot create a pipe: " + os_error(errno));
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// For a child that nobody will follow.
void stop_and_reap(pid_t pid) {
    ::kill(-pid, SIGKILL);
    // Taken off the list before the reap, as the number may be reused after it.
    forget_child_group(pid);
    // Waits again after a signal interrupts, so the child does not stay a zombie.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

// /proc/self/exe links to the running executable, whatever the current folder or argv[0].
std::expected<std::filesystem::path, std::string> own_executable_folder() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected("cannot determine the program's own folder: " + error.message());
    return self.parent_path();
}

// For example, "ffprobe" beside /opt/x/bin/app gives /opt/x/bin/ffprobe, with no arguments and the
// default silence limit.
std::expected<ChildCommand, std::string> sidecar_command(std::string_view name) {
    auto folder = own_executable_folder();
    if (!folder) return std::unexpected(folder.error());
    return ChildCommand{*folder / name, {}};
}

std::expected<RunningChild, std::string> start_child(const ChildCommand& command) {
    // The program would see such an argument cut short at the NUL.
    for (std::size_t i = 0; i < command.args.size(); ++i)
        if (command.args[i].find('\0') != std::string::npos)
            return std::unexpected("argument " + std::to_string(i + 1) + " contains a NUL character");
    auto input = make_pipe();
    if (!input) return std::unexpected(input.error());
    auto output = make_pipe();
    if (!output) return std::unexpected(output.error());
    auto errors = make_pipe();
    if (!errors) return std::unexpected(errors.error());

    std::string program = command.program.string();
    std::vector<char*> argv;
    // Two more than the arguments: argv[0] and the closing null pointer.
    argv.reserve(command.args.size() + 2);
    argv.push_back(program.data());
    // Exec-style argv takes char*; these point into command.args, which outlives the spawn call.
    for (const std::string& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // The child gets the read end of the input pipe and the write ends of output and error.
    auto pid = spawn_process({program.c_str(), argv.data(), environ, input->read_end.get(), output->write_end.get(),
                              errors->write_end.get()});
    // The error names the program, so the reason shows which path failed.
    if (!pid) return std::unexpected(program + ": " + pid.error());

    // Only the child keeps its ends; our copies would hold the streams open.
    input->read_end.reset();
    output->write_end.reset();
    errors->write_end.reset();

    auto [sender, receiver] = Channel<ChildEvent>::make();
    try {
        // The lambda owns both read ends and its own copy of the sender.
        std::thread([pid = *pid, out = std::move(output->read_end), err = std::move(errors->read_end),
                     limit = command.silence_limit, sender]() mutable {
            watch_child(pid, std::move(out), std::move(err), limit, sender);
        }).detach();
    } catch (const std::system_error& error) {
        // No watcher exists to reap this child, so it is killed and reaped here.
        stop_and_reap(*pid);
        return std::unexpected(std::string("cannot start a reader thread: ") + error.what());
    }
    // The stdin write end stays open until the caller closes or drops it.
    return RunningChild{*pid, std::move(input->write_end), std::move(receiver)};
}

}  // namespace tavelmoor::platform
