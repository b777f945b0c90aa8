/*
 * Routes a named call to one of two command bodies and runs that body on a task of its own; the
 * task then replies with the body's outcome. Each body first takes its string arguments, stopping
 * at the first missing or mistyped one. It then replaces the argument value with an empty one
 * before the longer work begins.
 */
#include "commands/command_dispatcher.h"

#include <memory>

#include "commands/command_args.h"
#include "platform/task_runtime.h"
#include "commands/probe.h"
#include "commands/render_command.h"

namespace tavelmoor {
namespace {

constexpr std::string_view PROBE_MEDIA_FILE = "probe_media_file";
constexpr std::string_view RENDER_PROJECT = "render_project";

Outcome run_probe_media_file(Call& call) {
    auto path = take_string_arg(call.args, PROBE_MEDIA_FILE, "path");
    if (!path) return std::unexpected(path.error());
    // The path is already copied out, so the parsed arguments need not stay alive during the
    // probe.
    call.args = json::Value{};
    auto result = probe_media(*path);
    if (!result) return std::unexpected(result.error());
    return serialize_probe_result(*result);
}

Outcome run_render_project(Call& call) {
    auto project_json = take_string_arg(call.args, RENDER_PROJECT, "projectJson");
    if (!project_json) return std::unexpected(project_json.error());
    auto output_path = take_string_arg(call.args, RENDER_PROJECT, "outputPath");
    if (!output_path) return std::unexpected(output_path.error());
    auto job_id = take_string_arg(call.args, RENDER_PROJECT, "jobId");
    if (!job_id) return std::unexpected(job_id.error());
    // The three strings are copies, so the argument object, which holds the whole project text,
    // can be released before rendering.
    call.args = json::Value{};
    auto written = render_project(*call.app, *project_json, *output_path, *job_id);
    if (!written) return std::unexpected(written.error());
    // The written path is answered as a JSON string literal.
    return json::quote(*written);
}

// The task owns the call from here on and answers it exactly once.
bool start_command(Call call, Outcome (*body)(Call&)) {
    // The call lives in a shared_ptr so that the task's lambda can be copied while still referring
    // to the one call it replies to.
    auto owned = std::make_shared<Call>(std::move(call));
    auto started = platform::start_task([owned, body] {
        Outcome outcome = body(*owned);
        owned->reply(std::move(outcome));
    });
    // No thread for the task: answer rather than leave the page waiting.
    if (!started) owned->reply(std::unexpected(started.error()));
    // Returns true even when no task started, since the call has already been answered.
    return true;
}

}  // namespace

bool command_dispatcher(Call call) {
    if (call.name == PROBE_MEDIA_FILE) return start_command(std::move(call), run_probe_media_file);
    if (call.name == RENDER_PROJECT) return start_command(std::move(call), run_render_project);
    return false;
}

}  // namespace tavelmoor
