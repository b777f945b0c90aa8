#pragma once
// The user's text for a helper program (ffmpeg, ffprobe) that did not end
// well: how it ended, followed by the end of what it wrote to its error
// stream.

#include <optional>
#include <string>
#include <string_view>

#include "platform/child_process.h"

namespace tavelmoor {

// "<program> exited with code <n>: <tail>" (-1 when the system reported no
// status at all), or the text of abnormal_termination. The tail follows
// unchanged, also when it is empty.
std::string termination_failure(std::string_view program, const platform::Terminated& end,
                                 std::string_view stderr_tail);

// An end that no exit code describes: "<program> gave no output for
// 10 minutes and was stopped" or "<program> was ended by signal 9
// (SIGKILL)", each followed by ": " and the tail when there is one. Nothing
// for a program that exited with a code or whose status is unknown.
std::optional<std::string> abnormal_termination(std::string_view program, const platform::Terminated& end,
                                                std::string_view stderr_tail);

}  // namespace tavelmoor
