// The child-process layer with real programs: lines of both streams in
// order, the termination last, no shell, and a receiver that slows the
// readers down without losing anything.

#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

namespace tavelmoor::platform {
namespace {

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

}  // namespace
}  // namespace tavelmoor::platform
