#include "platform/spawn_process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/child_registry.h"

namespace tavelmoor::platform {
namespace {

// What the new process needs between clone and exec. It shares our memory
// until exec (CLONE_VM | CLONE_VFORK, as posix_spawn does), so it writes the
// reason of a failure straight into `error` while the starting thread waits.
struct ChildStart {
    const SpawnPlan* plan;
    pid_t parent;
    int highest_fd;
    int error;
};

[[noreturn]] void give_up(ChildStart& start, int error) {
    start.error = error;
    _exit(127);
}

// Runs in the new process on a stack of its own; async-signal-safe calls
// only. Every signal is blocked on entry (the starting thread blocks them
// all), so no handler of ours can run here before the defaults are back.
int start_program(void* raw) {
    ChildStart& start = *static_cast<ChildStart*>(raw);
    const SpawnPlan& plan = *start.plan;

    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
        ::sigaction(signal_number, &fallback, nullptr);  // SIGKILL, SIGSTOP and the C library's own refuse

    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) give_up(start, errno);
    // The parent may have ended before the line above; the death signal
    // would then never come.
    if (::getppid() != start.parent) _exit(127);
    if (::setpgid(0, 0) != 0) give_up(start, errno);

    // Lifted above 2 first, so that putting one in place cannot close another.
    int fds[3] = {plan.stdin_fd, plan.stdout_fd, plan.stderr_fd};
    for (int& fd : fds)
        if (fd < 3 && (fd = ::fcntl(fd, F_DUPFD, 3)) < 0) give_up(start, errno);
    for (int target = 0; target < 3; ++target)
        if (::dup2(fds[target], target) < 0) give_up(start, errno);
    if (::close_range(3, ~0U, 0) != 0)
        for (int fd = 3; fd <= start.highest_fd; ++fd) ::close(fd);

    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.program, plan.argv, plan.envp);
    give_up(start, errno);
}

int highest_descriptor() {
    struct rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 1 << 20)
        return 1 << 20;
    return static_cast<int>(limit.rlim_cur) - 1;
}

// The one thread that starts every child. It never ends, so no child loses
// its parent thread (and with it its life) while the process runs.
class Starter {
public:
    std::expected<pid_t, std::string> spawn(const SpawnPlan& plan) {
        Request request{&plan, std::nullopt};
        std::unique_lock lock(mutex_);
        if (!running_) {
            try {
                std::thread([this] { serve(); }).detach();
            } catch (const std::system_error& error) {
                return std::unexpected(std::string("cannot start the thread that starts programs: ") + error.what());
            }
            running_ = true;
        }
        queue_.push_back(&request);
        wanted_.notify_one();
        done_.wait(lock, [&] { return request.result.has_value(); });
        return std::move(*request.result);
    }

private:
    struct Request {
        const SpawnPlan* plan;
        std::optional<std::expected<pid_t, std::string>> result;
    };

    [[noreturn]] void serve() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        for (;;) {
            std::unique_lock lock(mutex_);
            wanted_.wait(lock, [&] { return !queue_.empty(); });
            Request* request = queue_.front();
            queue_.pop_front();
            lock.unlock();
            auto result = start(*request->plan);
            lock.lock();
            request->result = std::move(result);
            done_.notify_all();
        }
    }

    std::expected<pid_t, std::string> start(const SpawnPlan& plan) {
        ChildStart child{&plan, ::getpid(), highest_descriptor(), 0};
        // The stack grows down from its end; clone wants that end aligned.
        char* top = stack_.data() + stack_.size();
        const pid_t pid = ::clone(start_program, top, CLONE_VM | CLONE_VFORK | SIGCHLD, &child);
        if (pid < 0) return std::unexpected(std::string(std::strerror(errno)));
        if (child.error != 0) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return std::unexpected(std::string(std::strerror(child.error)));
        }
        remember_child_group(pid);
        return pid;
    }

    std::mutex mutex_;
    std::condition_variable wanted_;
    std::condition_variable done_;
    std::deque<Request*> queue_;
    bool running_ = false;
    // Only the starting thread uses it, one child at a time.
    alignas(64) std::array<char, 256 * 1024> stack_;
};

}  // namespace

std::expected<pid_t, std::string> spawn_process(const SpawnPlan& plan) {
    // Never destroyed: its thread runs until the process ends.
    static Starter* const starter = new Starter;
    return starter->spawn(plan);
}

}  // namespace tavelmoor::platform
