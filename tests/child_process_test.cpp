// The child-process layer with real programs: lines of both streams in
// order, the termination last, no shell, a receiver that slows the readers
// down without losing anything, and children that never outlive what they
// were started for: silent ones stopped, what an exited one left behind
// ended, every group stopped on request.

#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_registry.h"
#include "process_watch.h"

namespace tavelmoor::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Collected {
    std::vector<std::string> out;
    std::vector<std::string> err;
    std::vector<std::string> errors;
    std::optional<Terminated> termination;
    bool events_after_termination = false;
};

Collected collect(RunningChild& child) {
    Collected c;
    while (auto event = child.events.receive()) {
        if (c.termination) c.events_after_termination = true;
        if (auto* line = std::get_if<StdoutLine>(&*event)) c.out.push_back(line->bytes);
        if (auto* line = std::get_if<StderrLine>(&*event)) c.err.push_back(line->bytes);
        if (auto* error = std::get_if<ChildError>(&*event)) c.errors.push_back(error->text);
        if (auto* end = std::get_if<Terminated>(&*event)) c.termination = *end;
    }
    return c;
}

Collected run(std::vector<std::string> args) {
    auto child = start_child({"/bin/sh", std::move(args)});
    EXPECT_TRUE(child.has_value()) << (child ? "" : child.error());
    if (!child) return {};
    return collect(*child);
}

TEST(ChildProcess, DeliversTheLinesOfBothStreamsInOrderAndTheTerminationLast) {
    Collected c = run({"-c", "printf 'one\\ntwo\\r\\n'; printf 'bad\\n' >&2; printf 'worse' >&2; printf 'last'; exit 3"});
    EXPECT_EQ(c.out, (std::vector<std::string>{"one\n", "two\r\n", "last"}));
    EXPECT_EQ(c.err, (std::vector<std::string>{"bad\n", "worse"}));
    EXPECT_TRUE(c.errors.empty());
    ASSERT_TRUE(c.termination);
    EXPECT_EQ(c.termination->code, 3);
    EXPECT_FALSE(c.events_after_termination);
}

TEST(ChildProcess, PassesArgumentsUnchangedWithoutAShell) {
    auto child = start_child({"/usr/bin/printf", {"%s|", "a b", "'$HOME'", "; rm -rf x", "*"}});
    ASSERT_TRUE(child) << child.error();
    Collected c = collect(*child);
    EXPECT_EQ(c.out, (std::vector<std::string>{"a b|'$HOME'|; rm -rf x|*|"}));
    EXPECT_EQ(c.termination->code, 0);
}

TEST(ChildProcess, ASlowReceiverLosesNoLine) {
    // More than a pipe holds on both streams while the receiver takes one
    // event at a time.
    Collected c = run({"-c", "seq -f '%050g' 1 3000; seq -f '%050g' 1 2000 >&2"});
    auto numbered = [](std::size_t n) {
        std::string digits = std::to_string(n);
        return std::string(50 - digits.size(), '0') + digits + "\n";
    };
    ASSERT_EQ(c.out.size(), 3000u);
    ASSERT_EQ(c.err.size(), 2000u);
    for (std::size_t i = 0; i < c.out.size(); ++i) ASSERT_EQ(c.out[i], numbered(i + 1));
    for (std::size_t i = 0; i < c.err.size(); ++i) ASSERT_EQ(c.err[i], numbered(i + 1));
    EXPECT_EQ(c.termination->code, 0);
}

TEST(ChildProcess, AChildEndedByASignalHasNoExitCode) {
    Collected c = run({"-c", "echo before; kill -9 $$"});
    EXPECT_EQ(c.out, (std::vector<std::string>{"before\n"}));
    ASSERT_TRUE(c.termination);
    EXPECT_FALSE(c.termination->code);
    EXPECT_EQ(c.termination->signal, SIGKILL);
}

TEST(ChildProcess, TheChildInheritsNoOtherDescriptorOfOurs) {
    // A second running child holds pipes of ours; the first must not get them,
    // or its streams would stay open as long as the other child lives.
    auto holder = start_child({"/bin/sleep", {"5"}});
    ASSERT_TRUE(holder) << holder.error();
    auto child = start_child({"/bin/ls", {"/proc/self/fd"}});
    ASSERT_TRUE(child) << child.error();
    Collected c = collect(*child);
    // 0, 1, 2 and the folder that ls itself opened.
    EXPECT_EQ(c.out, (std::vector<std::string>{"0\n", "1\n", "2\n", "3\n"}));
    ::kill(holder->pid, SIGKILL);
    collect(*holder);
}

TEST(ChildProcess, StandardInputStaysOpenUntilItsPipeIsClosed) {
    auto child = start_child({"/bin/cat", {}});
    ASSERT_TRUE(child) << child.error();
    child->stdin_pipe.reset();
    Collected c = collect(*child);
    EXPECT_TRUE(c.out.empty());
    EXPECT_EQ(c.termination->code, 0);
}

TEST(ChildProcess, AnArgumentWithANulCharacterIsNotStartedCutShort) {
    ChildCommand command{"/bin/echo", {"whole", std::string("cut\0short", 9)}};
    auto child = start_child(command);
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error(), "argument 2 contains a NUL character");
}

TEST(ChildProcess, AMissingProgramFailsToStartWithTheSystemsReason) {
    auto child = start_child({"/nonexistent/ffmpeg", {"-version"}});
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error(), "/nonexistent/ffmpeg: No such file or directory");
}

TEST(ChildProcess, SidecarsAreLookedUpInTheProgramsOwnFolder) {
    auto command = sidecar_command("ffprobe");
    ASSERT_TRUE(command) << command.error();
    EXPECT_EQ(command->program, std::filesystem::path(TAVELMOOR_BUILD_DIR) / "ffprobe");
    EXPECT_TRUE(command->args.empty());
}

TEST(ChildProcess, ADroppedReceiverDoesNotBlockTheChild) {
    // The child writes far more than a pipe holds and then reports through a
    // FIFO; it only gets there when the readers keep draining its output
    // after the receiver is gone.
    std::filesystem::path fifo = std::filesystem::temp_directory_path() /
                                 ("tavelmoor-child-fifo-" + std::to_string(::getpid()));
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto child = start_child({"/bin/sh", {"-c", "seq 1 200000; seq 1 200000 >&2; echo finished > \"$0\"", fifo.string()}});
    ASSERT_TRUE(child) << child.error();
    child->events = Channel<ChildEvent>::make().second;
    std::ifstream report(fifo);
    std::string line;
    std::getline(report, line);
    EXPECT_EQ(line, "finished");
    std::filesystem::remove(fifo);
}

TEST(ChildProcess, ASilentChildIsStoppedAfterItsSilenceLimit) {
    struct Case {
        const char* script;
        std::chrono::milliseconds limit;
        std::vector<std::string> out;
        std::vector<std::string> err;
        bool stopped;
    };
    const Case cases[] = {
        {"sleep 30", 400ms, {}, {}, true},
        {"echo started; sleep 30", 400ms, {"started\n"}, {}, true},
        // Streams closed, the child still there: the silence goes on.
        {"exec >&- 2>&-; sleep 30", 400ms, {}, {}, true},
        // Any output resets the clock, on either stream: these run longer
        // than their limit, with a line every fifth of it.
        {"for i in 1 2 3 4 5 6 7 8; do echo tick; sleep 0.2; done", 1s, std::vector<std::string>(8, "tick\n"), {},
         false},
        {"for i in 1 2 3 4 5 6 7 8; do echo tick >&2; sleep 0.2; done", 1s, {}, std::vector<std::string>(8, "tick\n"),
         false},
    };
    for (const Case& c : cases) {
        const auto started = Clock::now();
        auto child = start_child({"/bin/sh", {"-c", c.script}, c.limit});
        ASSERT_TRUE(child) << child.error();
        EXPECT_EQ(::getpgid(child->pid), child->pid) << "each child leads a group of its own";
        Collected got = collect(*child);
        EXPECT_LT(Clock::now() - started, 10s) << c.script;
        EXPECT_EQ(got.out, c.out) << c.script;
        EXPECT_EQ(got.err, c.err) << c.script;
        ASSERT_TRUE(got.termination) << c.script;
        if (c.stopped) {
            EXPECT_EQ(got.termination->silenced_after, c.limit) << c.script;
            EXPECT_EQ(got.termination->signal, SIGKILL) << c.script;
        } else {
            EXPECT_EQ(got.termination->code, 0) << c.script;
            EXPECT_FALSE(got.termination->silenced_after) << c.script;
        }
    }
}

TEST(ChildProcess, AnExitedChildsLeftoverHoldingItsOutputDoesNotHoldUpItsEnd) {
    // The shell exits at once; its background sleep keeps standard output
    // open. In the child's group it is ended with it; outside (setsid) the
    // readers give the stream up after the grace period.
    struct Case {
        const char* script;
        bool leftover_ended;
    };
    const Case cases[] = {
        {"sleep 30 & echo $!", true},
        // Waits until the sleep leads a session of its own (field 6 of stat).
        {"setsid sleep 30 & p=$!; until [ \"$(cut -d' ' -f6 /proc/$p/stat)\" = $p ]; do sleep 0.01; done; echo $p",
         false},
    };
    for (const Case& c : cases) {
        const auto started = Clock::now();
        auto child = start_child({"/bin/sh", {"-c", c.script}});
        ASSERT_TRUE(child) << child.error();
        Collected got = collect(*child);
        EXPECT_LT(Clock::now() - started, exit_grace_period + 5s) << c.script;
        ASSERT_TRUE(got.termination) << c.script;
        EXPECT_EQ(got.termination->code, 0) << c.script;
        ASSERT_EQ(got.out.size(), 1u) << c.script;
        const pid_t leftover = std::stoi(got.out[0]);
        EXPECT_EQ(testing::gone_within(leftover, 2s), c.leftover_ended) << c.script;
        ::kill(leftover, SIGKILL);
    }
}

TEST(ChildProcess, AReceiverSlowerThanTheGracePeriodStillGetsEveryLine) {
    // The child has exited long before the receiver has taken its output;
    // time spent waiting for the receiver is no silence.
    auto child = start_child({"/bin/sh", {"-c", "seq 1 2500"}});
    ASSERT_TRUE(child) << child.error();
    std::size_t lines = 0;
    std::optional<Terminated> termination;
    while (auto event = child->events.receive()) {
        if (std::holds_alternative<StdoutLine>(*event)) ++lines;
        if (auto* end = std::get_if<Terminated>(&*event)) termination = *end;
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(lines, 2500u);
    ASSERT_TRUE(termination);
    EXPECT_EQ(termination->code, 0);
}

TEST(ChildProcess, AChildOutlivesTheThreadThatStartedIt) {
    // The system kills a child when the thread that started it ends, unless
    // that is a thread that lives as long as the program.
    std::optional<RunningChild> child;
    std::thread([&] {
        auto started = start_child({"/bin/sh", {"-c", "sleep 0.5; echo still here"}});
        if (started) child.emplace(std::move(*started));
    }).join();
    ASSERT_TRUE(child);
    Collected got = collect(*child);
    EXPECT_EQ(got.out, (std::vector<std::string>{"still here\n"}));
    ASSERT_TRUE(got.termination);
    EXPECT_EQ(got.termination->code, 0);
}

TEST(ChildProcess, StoppingTheRunningChildrenEndsTheirWholeGroups) {
    auto child = start_child({"/bin/sh", {"-c", "sleep 30 & echo $!; wait"}});
    ASSERT_TRUE(child) << child.error();
    auto line = child->events.receive();
    ASSERT_TRUE(line && std::holds_alternative<StdoutLine>(*line));
    const pid_t grandchild = std::stoi(std::get<StdoutLine>(*line).bytes);
    stop_running_children();
    Collected got = collect(*child);
    ASSERT_TRUE(got.termination);
    EXPECT_EQ(got.termination->signal, SIGKILL);
    EXPECT_FALSE(got.termination->silenced_after);
    EXPECT_TRUE(testing::gone_within(grandchild, 2s));
}

}  // namespace
}  // namespace tavelmoor::platform
