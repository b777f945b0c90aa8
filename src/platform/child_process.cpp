#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

extern char** environ;

namespace tavelmoor::platform {
namespace {

using Sender = Channel<ChildEvent>::Sender;

std::string os_error(int error) { return std::strerror(error); }

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

std::expected<Pipe, std::string> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected("cannot create a pipe: " + os_error(errno));
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Reads one stream to its end and sends every line. When the receiver is
// gone the stream is still drained, so the child never blocks on a full pipe.
template <class Line>
void read_lines(UniqueFd fd, const Sender& sender, const char* stream_name) {
    std::array<char, 65536> buffer;
    std::string pending;
    bool receiving = true;
    auto deliver = [&](std::string line) {
        if (receiving) receiving = sender.send(Line{std::move(line)});
    };
    for (;;) {
        ssize_t count = ::read(fd.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            if (receiving) sender.send(ChildError{std::string("failed to read ") + stream_name + ": " + os_error(error)});
            break;
        }
        if (count == 0) break;
        std::string_view chunk(buffer.data(), static_cast<std::size_t>(count));
        for (std::size_t feed; (feed = chunk.find('\n')) != std::string_view::npos;) {
            pending.append(chunk.substr(0, feed + 1));
            chunk.remove_prefix(feed + 1);
            deliver(std::move(pending));
            pending.clear();
        }
        pending.append(chunk);
    }
    if (!pending.empty()) deliver(std::move(pending));
}

Terminated wait_for(pid_t pid) {
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid, &status, 0);
    } while (result < 0 && errno == EINTR);
    Terminated termination;
    if (result == pid) {
        if (WIFEXITED(status)) termination.code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) termination.signal = WTERMSIG(status);
    }
    return termination;
}

void read_stdout(UniqueFd fd, const Sender& sender) { read_lines<StdoutLine>(std::move(fd), sender, "standard output"); }
void read_stderr(UniqueFd fd, const Sender& sender) { read_lines<StderrLine>(std::move(fd), sender, "standard error"); }

// The reader that ends last reaps the child and sends the termination, so it
// always comes after every line of both streams.
struct ReadersFinish {
    ReadersFinish(pid_t pid, Sender sender) : pid(pid), sender(std::move(sender)) {}
    void one_ended() {
        if (remaining.fetch_sub(1) != 1) return;
        sender.send(wait_for(pid));
        sender.close();
    }
    pid_t pid;
    Sender sender;
    std::atomic<int> remaining{2};
};

class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The child's 0, 1 and 2 become the pipe ends; every other descriptor
    // of ours is closed in the child, and signals start from their defaults
    // whatever the host has blocked or ignored.
    int prepare(int stdin_fd, int stdout_fd, int stderr_fd) {
        int error = 0;
        if (!error) error = posix_spawn_file_actions_adddup2(&actions_, stdin_fd, 0);
        if (!error) error = posix_spawn_file_actions_adddup2(&actions_, stdout_fd, 1);
        if (!error) error = posix_spawn_file_actions_adddup2(&actions_, stderr_fd, 2);
        if (!error) error = posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTTIN, SIGTTOU}) sigaddset(&defaults, sig);
        if (!error) error = posix_spawnattr_setsigmask(&attributes_, &none);
        if (!error) error = posix_spawnattr_setsigdefault(&attributes_, &defaults);
        if (!error) error = posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        return error;
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

}  // namespace

std::expected<std::filesystem::path, std::string> own_executable_folder() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected("cannot determine the program's own folder: " + error.message());
    return self.parent_path();
}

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
    argv.reserve(command.args.size() + 2);
    argv.push_back(program.data());
    for (const std::string& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    SpawnSetup setup;
    if (int error = setup.prepare(input->read_end.get(), output->write_end.get(), errors->write_end.get()))
        return std::unexpected(program + ": " + os_error(error));
    pid_t pid = -1;
    if (int error = ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(), argv.data(), environ))
        return std::unexpected(program + ": " + os_error(error));

    // Only the child keeps its ends; our copies would hold the streams open.
    input->read_end.reset();
    output->write_end.reset();
    errors->write_end.reset();

    auto [sender, receiver] = Channel<ChildEvent>::make();
    auto finish = std::make_shared<ReadersFinish>(pid, sender);
    auto start_reader = [&](auto read, UniqueFd& fd) -> std::expected<void, std::string> {
        try {
            std::thread([read, finish, fd = std::move(fd)]() mutable {
                read(std::move(fd), finish->sender);
                finish->one_ended();
            }).detach();
        } catch (const std::system_error& error) {
            finish->one_ended();
            return std::unexpected(std::string("cannot start a reader thread: ") + error.what());
        }
        return {};
    };
    auto stdout_started = start_reader(read_stdout, output->read_end);
    auto stderr_started = start_reader(read_stderr, errors->read_end);
    if (!stdout_started) return std::unexpected(stdout_started.error());
    if (!stderr_started) return std::unexpected(stderr_started.error());
    return RunningChild{pid, std::move(input->write_end), std::move(receiver)};
}

}  // namespace tavelmoor::platform
