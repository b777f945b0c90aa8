#include "commands/export_run.h"

#include <cstdio>

#include "commands/output_file.h"
#include "commands/render_progress.h"
#include "commands/render_run.h"
#include "platform/child_process.h"

namespace tavelmoor {

namespace {

// Of a segmented export's percentage, the share of the segments; the join,
// which only copies the picture and encodes the sound, takes the rest.
constexpr double segments_share = 0.97;

// Where each run's output time lies in the export's percentage.
struct ProgressScale {
    double done_us = 0;  // the timeline of the runs before this one
    double weight = 1;   // the share of the percentage that the timeline takes
};

void remove_files(const std::vector<std::string>& files) {
    for (const std::string& file : files) std::remove(file.c_str());
}

}  // namespace

std::expected<std::string, std::string> run_export(AppHandle& app, PreparedExport& prepared, std::string_view job_id,
                                                   const std::string& output_path) {
    const auto finish = [&](std::expected<void, std::string> outcome, bool after_start) -> std::expected<std::string, std::string> {
        remove_files(prepared.intermediate_files);
        if (outcome) {
            send_render_progress(app, job_id, 100, true);
            return output_path;
        }
        std::remove(prepared.partial_path.c_str());
        // Before FFmpeg first started, the page learns of a failure only
        // through the answer.
        if (after_start) send_render_progress(app, job_id, 0, true, outcome.error());
        return std::unexpected(outcome.error());
    };

    const bool segmented = prepared.runs.size() > 1;
    const double total_us = prepared.total_duration_us;
    ProgressScale scale{0, segmented ? segments_share : 1};
    FfmpegRun last;
    for (std::size_t i = 0; i < prepared.runs.size(); ++i) {
        const ExportRun& run = prepared.runs[i];
        const bool join = segmented && i + 1 == prepared.runs.size();
        if (join) scale = {0, 1 - segments_share};
        auto command = platform::sidecar_command("ffmpeg");
        if (!command) return finish(std::unexpected("ffmpeg sidecar not available: " + command.error()), i > 0);
        command->args = run.ffmpeg_args;
        auto child = platform::start_child(*command);
        if (!child) return finish(std::unexpected("failed to start ffmpeg: " + child.error()), i > 0);
        const double before = join ? (segments_share * 100) : 0;
        last = follow_ffmpeg_run(child->events, [&](double out_time_us) {
            const double part = progress_percent(scale.done_us + out_time_us, total_us) * scale.weight;
            send_render_progress(app, job_id, before + part, false);
        });
        // Without a termination the run's end is unknown, and so is the
        // export's: the answer says so and no final event is sent.
        if (auto outcome = ffmpeg_run_outcome(last); !outcome) return finish(outcome, last.termination.has_value());
        scale.done_us += run.duration_us;
    }
    if (auto checked = check_no_write_error(last.stderr_tail); !checked) return finish(checked, true);
    if (auto checked = check_written_export(prepared.partial_path, total_us / 1'000'000.0); !checked)
        return finish(checked, true);
    return finish(publish_output(prepared.partial_path, output_path), true);
}

}  // namespace tavelmoor
