/*
 * Carries one FFmpeg run from the child's event channel to the page. follow_ffmpeg_run drains the
 * events, hands each out_time_ms value to a callback and keeps stderr as a bounded tail.
 * ffmpeg_run_outcome then judges the termination. follow_ffmpeg joins these: it emits a progress
 * event per value, then one final done event, with 100 on success or 0 and the failure text.
 */
#include "commands/render_run.h"

#include <variant>

#include "commands/child_failure.h"
#include "commands/render_progress.h"
#include "text/utf8_lossy.h"

namespace tavelmoor {

void send_render_progress(AppHandle& app, std::string_view job_id, double percent, bool done,
                          std::optional<std::string> error) {
    app.emit(RENDER_PROGRESS_EVENT, serialize_render_progress({std::string(job_id), percent, done, std::move(error)}));
}

FfmpegRun follow_ffmpeg_run(platform::Channel<platform::ChildEvent>::Receiver& events,
                            const std::function<void(double out_time_us)>& on_out_time) {
    FfmpegRun run;
    while (auto event = events.receive()) {
        if (auto* line = std::get_if<platform::StdoutLine>(&*event)) {
            // A stdout chunk is decoded lossily and may hold several lines; every out_time_ms line
            // in it gives one callback call, in order.
            std::string text = utf8_lossy(line->bytes);
            for (std::string_view piece : split_lines(text))
                if (auto value = parse_out_time_ms(piece)) on_out_time(*value);
        } else if (auto* line = std::get_if<platform::StderrLine>(&*event)) {
            append_to_tail(run.stderr_tail, utf8_lossy(line->bytes));
        } else if (auto* end = std::get_if<platform::Terminated>(&*event)) {
            run.termination = *end;
            // The termination is the last event; the channel closes after it.
        }
        // A read error of the service is dropped; the termination decides.
    }
    return run;
}

std::expected<void, std::string> ffmpeg_run_outcome(const FfmpegRun& run) {
    if (!run.termination) return std::unexpected("ffmpeg process ended without a termination event");
    if (run.termination->code == 0) return {};
    return std::unexpected(termination_failure("ffmpeg", *run.termination, run.stderr_tail));
}

std::expected<std::string, std::string> follow_ffmpeg(AppHandle& app, platform::Channel<platform::ChildEvent>::Receiver& events,
                                                      std::string_view job_id, const std::string& output_path,
                                                      double total_duration_us) {
    const FfmpegRun run = follow_ffmpeg_run(events, [&](double out_time_us) {
        send_render_progress(app, job_id, progress_percent(out_time_us, total_duration_us), false);
    });
    auto outcome = ffmpeg_run_outcome(run);
    if (!run.termination) return std::unexpected(outcome.error());
    if (!outcome) {
        // The final failure event carries percent 0, even when earlier progress events reported
        // more.
        send_render_progress(app, job_id, 0, true, outcome.error());
        return std::unexpected(outcome.error());
    }
    // Success is reported as exactly 100, whatever the last out_time value gave.
    send_render_progress(app, job_id, 100, true);
    return output_path;
}

}  // namespace tavelmoor
