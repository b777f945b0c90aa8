#include "commands/render_run.h"

#include <type_traits>
#include <variant>

#include "commands/child_failure.h"
#include "commands/render_progress.h"
#include "text/utf8_lossy.h"

namespace tavelmoor {
namespace {

void send_progress(AppHandle& app, std::string_view job_id, double percent, bool done,
                   std::optional<std::string> error = std::nullopt) {
    app.emit(RENDER_PROGRESS_EVENT, serialize_render_progress({std::string(job_id), percent, done, std::move(error)}));
}

}  // namespace

std::expected<std::string, std::string> follow_ffmpeg(AppHandle& app, platform::Channel<platform::ChildEvent>::Receiver& events,
                                                      std::string_view job_id, const std::string& output_path,
                                                      double total_duration_us) {
    std::string stderr_tail;
    while (auto event = events.receive()) {
        if (auto* line = std::get_if<platform::StdoutLine>(&*event)) {
            std::string text = utf8_lossy(line->bytes);
            for (std::string_view piece : split_lines(text))
                if (auto value = parse_out_time_ms(piece))
                    send_progress(app, job_id, progress_percent(*value, total_duration_us), false);
        } else if (auto* line = std::get_if<platform::StderrLine>(&*event)) {
            append_to_tail(stderr_tail, utf8_lossy(line->bytes));
        } else if (auto* end = std::get_if<platform::Terminated>(&*event)) {
            if (end->code == 0) {
                send_progress(app, job_id, 100, true);
                return output_path;
            }
            std::string failure = termination_failure("ffmpeg", *end, stderr_tail);
            send_progress(app, job_id, 0, true, failure);
            return std::unexpected(std::move(failure));
        }
        // A read error of the service is dropped; the termination decides.
    }
    return std::unexpected("ffmpeg process ended without a termination event");
}

}  // namespace tavelmoor
