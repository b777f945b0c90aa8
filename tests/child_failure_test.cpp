// The user's text for a helper program that did not end well: its exit
// code, the signal that ended it by number and name, or the silence for
// which it was stopped, then the end of its error output.

#include "commands/child_failure.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace tavelmoor {
namespace {

using namespace std::chrono_literals;
using platform::Terminated;

TEST(ChildFailure, SaysHowTheProgramEnded) {
    struct Case {
        Terminated end;
        std::string tail;
        std::string text;
    };
    const Case cases[] = {
        {{1, std::nullopt}, "No such file\n", "ffmpeg exited with code 1: No such file\n"},
        {{255, std::nullopt}, "", "ffmpeg exited with code 255: "},
        {{std::nullopt, std::nullopt}, "x", "ffmpeg exited with code -1: x"},
        {{std::nullopt, SIGKILL}, "tail\n", "ffmpeg was ended by signal 9 (SIGKILL): tail\n"},
        {{std::nullopt, SIGSEGV}, "", "ffmpeg was ended by signal 11 (SIGSEGV)"},
        {{std::nullopt, SIGTERM}, "", "ffmpeg was ended by signal 15 (SIGTERM)"},
        // A real-time signal has a number but no short name.
        {{std::nullopt, SIGRTMIN + 3}, "", "ffmpeg was ended by signal " + std::to_string(SIGRTMIN + 3)},
        {{std::nullopt, SIGKILL, 10min}, "frame=12\n", "ffmpeg gave no output for 10 minutes and was stopped: frame=12\n"},
        {{std::nullopt, SIGKILL, 1min}, "", "ffmpeg gave no output for 1 minute and was stopped"},
        {{std::nullopt, SIGKILL, 90s}, "", "ffmpeg gave no output for 90 seconds and was stopped"},
        {{std::nullopt, SIGKILL, 1s}, "", "ffmpeg gave no output for 1 second and was stopped"},
        {{std::nullopt, SIGKILL, 400ms}, "", "ffmpeg gave no output for 0.4 seconds and was stopped"},
        {{std::nullopt, SIGKILL, 1250ms}, "", "ffmpeg gave no output for 1.25 seconds and was stopped"},
    };
    for (const Case& c : cases) EXPECT_EQ(termination_failure("ffmpeg", c.end, c.tail), c.text);
}

TEST(ChildFailure, AnExitCodeIsNoAbnormalEnd) {
    // ffprobe words an exit code in its own way; only the other ends share the text.
    EXPECT_FALSE(abnormal_termination("ffprobe", {1, std::nullopt}, "x"));
    EXPECT_FALSE(abnormal_termination("ffprobe", {std::nullopt, std::nullopt}, "x"));
    EXPECT_EQ(abnormal_termination("ffprobe", {std::nullopt, SIGKILL}, ""), "ffprobe was ended by signal 9 (SIGKILL)");
}

}  // namespace
}  // namespace tavelmoor
