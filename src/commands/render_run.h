#pragma once
// The run phase of an export: FFmpeg's progress lines become render-progress
// events, the end of its error output is kept for the failure text, and the
// termination gives the final event and then the answer.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/host.h"
#include "platform/child_process.h"

namespace tavelmoor {

inline constexpr std::string_view RENDER_PROGRESS_EVENT = "render-progress";

// Sends one render-progress event.
void send_render_progress(AppHandle& app, std::string_view job_id, double percent, bool done,
                          std::optional<std::string> error = std::nullopt);

// What one FFmpeg run left: its termination (none when the channel closed
// without one) and the end of its error output.
struct FfmpegRun {
    std::optional<platform::Terminated> termination;
    std::string stderr_tail;
};

// Takes the child's events until its channel closes; every out_time_ms value
// of the progress report (microseconds) goes to `on_out_time` as it comes.
FfmpegRun follow_ffmpeg_run(platform::Channel<platform::ChildEvent>::Receiver& events,
                            const std::function<void(double out_time_us)>& on_out_time);

// Nothing for a run that exited with 0; else the termination_failure text of
// "ffmpeg" (child_failure.h) or, when no termination came, "ffmpeg process
// ended without a termination event".
std::expected<void, std::string> ffmpeg_run_outcome(const FfmpegRun& run);

// One FFmpeg run that writes the export itself: progress events over
// total_duration_us, then the final event and the answer, output_path or the
// failure text (no final event when no termination came).
std::expected<std::string, std::string> follow_ffmpeg(AppHandle& app, platform::Channel<platform::ChildEvent>::Receiver& events,
                                                      std::string_view job_id, const std::string& output_path,
                                                      double total_duration_us);

}  // namespace tavelmoor
