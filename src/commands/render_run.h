#pragma once
// The run phase of an export: FFmpeg's progress lines become render-progress
// events, the end of its error output is kept for the failure text, and the
// termination gives the final event and then the answer.

#include <expected>
#include <string>
#include <string_view>

#include "commands/host.h"
#include "platform/child_process.h"

namespace tavelmoor {

inline constexpr std::string_view RENDER_PROGRESS_EVENT = "render-progress";

// Takes the child's events until its channel closes. Answers output_path,
// the termination_failure text of "ffmpeg" (child_failure.h) or, when no
// termination came, "ffmpeg process ended without a termination event".
std::expected<std::string, std::string> follow_ffmpeg(AppHandle& app, platform::Channel<platform::ChildEvent>::Receiver& events,
                                                      std::string_view job_id, const std::string& output_path,
                                                      double total_duration_us);

}  // namespace tavelmoor
