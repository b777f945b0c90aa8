#include "commands/render_command.h"

#include "commands/file_argument.h"
#include "commands/graph_script.h"
#include "commands/job_folder.h"
#include "commands/media_start_time.h"
#include "commands/own_inputs.h"
#include "platform/child_process.h"
#include "project/parse_project.h"
#include "render/encoder_args.h"
#include "commands/render_run.h"

namespace tavelmoor {

double total_duration_us(const VideoProject& project) {
    double seconds = 0.1;
    for (const Track& track : project.tracks)
        for (const Clip& clip : track.clips)
            if (clip.trackEnd > seconds) seconds = clip.trackEnd;  // NaN is passed over
    return seconds * 1'000'000.0;
}

std::vector<std::string> ffmpeg_arguments(FilterGraph graph, std::vector<std::string> encoder,
                                          std::string_view output_path, std::optional<std::string> graph_script) {
    std::vector<std::string> args;
    args.reserve(graph.inputs.size() + encoder.size() + 9);
    args.emplace_back("-y");
    for (std::string& input : graph.inputs) args.push_back(std::move(input));
    if (graph_script) {
        args.emplace_back("-filter_complex_script");
        args.push_back(std::move(*graph_script));
    } else {
        args.emplace_back("-filter_complex");
        args.push_back(std::move(graph.filter_complex));
    }
    args.emplace_back("-map");
    args.push_back("[" + graph.video_label + "]");
    args.emplace_back("-map");
    args.push_back("[" + graph.audio_label + "]");
    for (std::string& arg : encoder) args.push_back(std::move(arg));
    args.emplace_back("-progress");
    args.emplace_back("pipe:1");
    args.push_back(as_file_argument(output_path));
    return args;
}

std::expected<PreparedExport, std::string> prepare_export(std::string_view project_json, std::string_view output_path,
                                                          std::string_view job_id) {
    if (auto checked = check_path_argument(output_path, "output path"); !checked)
        return std::unexpected(checked.error());
    auto project = parse_project_json(project_json);
    if (!project) return std::unexpected("invalid project JSON: " + to_text(project.error()));
    double total = total_duration_us(*project);
    if (auto checked = check_output_is_not_an_input(*project, output_path); !checked)
        return std::unexpected(checked.error());
    auto overlay_dir = make_overlay_folder(job_id);
    if (!overlay_dir) return std::unexpected(overlay_dir.error());
    auto graph = build_filter_graph(*project, *overlay_dir, probe_list_start);
    if (!graph) return std::unexpected(graph.error());
    auto script = write_graph_script_if_long(graph->filter_complex, *overlay_dir);
    if (!script) return std::unexpected(script.error());
    auto encoder = encoder_args(project->exportSettings.qualityPreset, project->exportSettings.codec);
    return PreparedExport{
        ffmpeg_arguments(std::move(*graph), std::move(encoder), output_path, std::move(*script)), total};
}

std::expected<std::string, std::string> render_project(AppHandle& app, std::string_view project_json,
                                                       const std::string& output_path, const std::string& job_id) {
    auto prepared = prepare_export(project_json, output_path, job_id);
    if (!prepared) return std::unexpected(prepared.error());
    auto command = platform::sidecar_command("ffmpeg");
    if (!command) return std::unexpected("ffmpeg sidecar not available: " + command.error());
    command->args = std::move(prepared->ffmpeg_args);
    auto child = platform::start_child(*command);
    if (!child) return std::unexpected("failed to start ffmpeg: " + child.error());
    return follow_ffmpeg(app, child->events, job_id, output_path, prepared->total_duration_us);
}

}  // namespace tavelmoor
