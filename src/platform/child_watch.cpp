#include "platform/child_watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/child_registry.h"

namespace tavelmoor::platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Without a process descriptor (an old kernel), the exit is looked for this often.
constexpr milliseconds exit_check_interval(100);

std::string os_error(int error) { return std::strerror(error); }

// A descriptor that becomes readable when the child exits, or -1 where the
// kernel has none. (The C library's declaration of pidfd_open lacks C
// linkage in C++, hence the system call itself.)
int open_exit_descriptor(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

struct Stream {
    UniqueFd fd;
    bool is_stdout;
    const char* name;
    // The start of a line whose line feed has not come yet.
    std::string pending;
    bool open() const { return fd.get() >= 0; }
};

class Watch {
public:
    Watch(pid_t pid, UniqueFd stdout_fd, UniqueFd stderr_fd, milliseconds silence_limit,
          const Channel<ChildEvent>::Sender& sender)
        : pid_(pid),
          exit_fd_(open_exit_descriptor(pid)),
          silence_limit_(silence_limit),
          sender_(sender),
          streams_{Stream{std::move(stdout_fd), true, "standard output", {}},
                   Stream{std::move(stderr_fd), false, "standard error", {}}} {}

    void run() {
        last_output_ = Clock::now();
        while (streams_[0].open() || streams_[1].open() || !exited_) {
            // What the child wrote is in the pipes by the time it has exited;
            // a stream that stays open and quiet is held by something outside
            // its group.
            if (exited_ && quiet_for() >= exit_grace_period) break;
            if (!exited_ && !silenced_ && silence_limit_ > milliseconds::zero() && quiet_for() >= silence_limit_) {
                ::kill(-pid_, SIGKILL);
                silenced_ = true;
            }
            if (!wait_and_read()) break;
        }
        for (Stream& stream : streams_) finish(stream);
        send_termination();
    }

private:
    Clock::duration quiet_for() const { return Clock::now() - last_output_; }

    // Until the next deadline: the end of the grace period, the silence
    // limit, or the next look for an exit without a process descriptor.
    int poll_timeout() const {
        std::optional<Clock::duration> wait;
        if (exited_) {
            wait = exit_grace_period - quiet_for();
        } else {
            if (!silenced_ && silence_limit_ > milliseconds::zero()) wait = silence_limit_ - quiet_for();
            if (exit_fd_.get() < 0)
                wait = std::min<Clock::duration>(wait.value_or(exit_check_interval), exit_check_interval);
        }
        if (!wait) return -1;
        return static_cast<int>(std::max<milliseconds::rep>(0, std::chrono::ceil<milliseconds>(*wait).count()));
    }

    // One wait for output or the exit, and what it brought; false when
    // waiting itself failed and the streams were given up.
    bool wait_and_read() {
        std::array<pollfd, 3> watched{};
        std::array<Stream*, 2> of{};
        nfds_t count = 0;
        for (Stream& stream : streams_)
            if (stream.open()) {
                of[count] = &stream;
                watched[count++] = {stream.fd.get(), POLLIN, 0};
            }
        const nfds_t streams = count;
        if (!exited_ && exit_fd_.get() >= 0) watched[count++] = {exit_fd_.get(), POLLIN, 0};
        if (::poll(watched.data(), count, poll_timeout()) < 0) {
            if (errno == EINTR) return true;
            give_up(std::string("failed to wait for the child's output: ") + os_error(errno));
            return false;
        }
        bool read_any = false;
        for (nfds_t i = 0; i < streams; ++i)
            if (watched[i].revents != 0) read_any = read_from(*of[i]) || read_any;
        // Time spent handing lines to a slow receiver is not silence.
        if (read_any) last_output_ = Clock::now();
        if (!exited_ && (streams < count ? watched[streams].revents != 0 : has_exited())) {
            exited_ = true;
            last_output_ = Clock::now();  // the grace period starts
            // Nothing the child started may outlive it.
            ::kill(-pid_, SIGKILL);
        }
        return true;
    }

    bool has_exited() {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
    }

    void deliver(const Stream& stream, std::string line) {
        if (!receiving_) return;  // the receiver is gone: drain, so the child never blocks on a full pipe
        receiving_ = stream.is_stdout ? sender_.send(StdoutLine{std::move(line)})
                                      : sender_.send(StderrLine{std::move(line)});
    }

    // One read of a stream that poll found ready; true when bytes came.
    bool read_from(Stream& stream) {
        const ssize_t count = ::read(stream.fd.get(), buffer_.data(), buffer_.size());
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN) return false;
            const int error = errno;
            if (receiving_)
                sender_.send(ChildError{std::string("failed to read ") + stream.name + ": " + os_error(error)});
            finish(stream);
            return false;
        }
        if (count == 0) {
            finish(stream);
            return false;
        }
        std::string_view chunk(buffer_.data(), static_cast<std::size_t>(count));
        for (std::size_t feed; (feed = chunk.find('\n')) != std::string_view::npos;) {
            stream.pending.append(chunk.substr(0, feed + 1));
            chunk.remove_prefix(feed + 1);
            deliver(stream, std::move(stream.pending));
            stream.pending.clear();
        }
        stream.pending.append(chunk);
        return true;
    }

    // The stream's last line, if it had no line feed, and no more reading.
    void finish(Stream& stream) {
        if (!stream.open()) return;
        if (!stream.pending.empty()) deliver(stream, std::move(stream.pending));
        stream.pending.clear();
        stream.fd.reset();
    }

    // A child that can no longer be followed is stopped, so that waiting
    // for its end cannot take for ever.
    void give_up(std::string text) {
        if (receiving_) sender_.send(ChildError{std::move(text)});
        for (Stream& stream : streams_) finish(stream);
        ::kill(-pid_, SIGKILL);
    }

    void send_termination() {
        // Off the list before the number is free for reuse.
        forget_child_group(pid_);
        int status = 0;
        pid_t result;
        do {
            result = ::waitpid(pid_, &status, 0);
        } while (result < 0 && errno == EINTR);
        Terminated termination;
        if (result == pid_) {
            if (WIFEXITED(status)) termination.code = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) termination.signal = WTERMSIG(status);
            if (silenced_ && termination.signal == SIGKILL) termination.silenced_after = silence_limit_;
        }
        sender_.send(std::move(termination));
        sender_.close();
    }

    pid_t pid_;
    UniqueFd exit_fd_;
    milliseconds silence_limit_;
    const Channel<ChildEvent>::Sender& sender_;
    std::array<Stream, 2> streams_;
    std::array<char, 65536> buffer_{};
    bool receiving_ = true;
    bool exited_ = false;
    bool silenced_ = false;
    Clock::time_point last_output_;
};

}  // namespace

void watch_child(pid_t pid, UniqueFd stdout_fd, UniqueFd stderr_fd, milliseconds silence_limit,
                 const Channel<ChildEvent>::Sender& sender) {
    Watch(pid, std::move(stdout_fd), std::move(stderr_fd), silence_limit, sender).run();
}

}  // namespace tavelmoor::platform
