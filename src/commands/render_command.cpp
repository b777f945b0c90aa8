/*
 * Turns a project into the ordered FFmpeg runs of an export. After the checks, the job claim and
 * the private folder, it plans timeline windows and builds one filter graph per window, moving
 * long graphs into script files. With several windows, each segment goes to a NUT file with final
 * picture and PCM sound, the segments are listed in a concat file, and a last run copies the
 * picture and encodes the sound into the target. With one window, a single run writes the export.
 * The partial output file is reserved last.
 */
#include "commands/render_command.h"

#include <cmath>
#include <unordered_map>

#include "commands/export_run.h"
#include "commands/file_argument.h"
#include "commands/graph_script.h"
#include "commands/job_folder.h"
#include "commands/output_file.h"
#include "commands/own_inputs.h"
#include "commands/seek_preroll.h"
#include "json/value.h"
#include "project/parse_project.h"
#include "render/concat_list.h"
#include "render/encoder_args.h"
#include "render/filter_template.h"
#include "render/number_format.h"
#include "render/private_file.h"

namespace tavelmoor {

namespace {

// The export's file is MP4 whatever the target's name ends in.
constexpr std::string_view export_format = "mp4";

// A segment keeps its picture as the export will hold it, so that the join
// only copies it, and its sound unencoded, so that the sound is encoded once
// over the whole export and no encoder delay comes in at a cut. NUT holds
// both with exact timestamps.
constexpr std::string_view segment_format = "nut";
constexpr std::string_view segment_sound_encoder = "pcm_s16le";

// The job folder's own files end in neither ".txt" (the overlay texts, named
// by the page's overlay ids) nor anything an id could make them collide with.
constexpr std::string_view segment_file_template = "segment_{}.nut";
constexpr std::string_view segment_graph_template = "segment_{}.ffgraph";
constexpr std::string_view export_graph_name = "export.ffgraph";
constexpr std::string_view segment_list_name = "segments.ffconcat";

// The first six encoder arguments choose the picture's encoder, the last four
// the sound's (render/encoder_args.h).
constexpr std::size_t picture_encoder_arguments = 6;

// The segment run keeps the picture's six arguments as given and uses -c:a pcm_s16le in place of
// the four sound arguments; the encoder list must hold at least six entries.
std::vector<std::string> picture_encoder(const std::vector<std::string>& encoder) {
    std::vector<std::string> picture(encoder.begin(), encoder.begin() + picture_encoder_arguments);
    picture.emplace_back("-c:a");
    picture.emplace_back(segment_sound_encoder);
    return picture;
}

// The concat demuxer reads the segment list, and -safe 0 lets it take absolute paths. The picture
// is copied as encoded, and only the sound arguments (the seventh onward) apply, so the sound is
// encoded once over the whole export.
std::vector<std::string> join_arguments(const std::string& list_path, const std::vector<std::string>& encoder,
                                        const std::string& output_path) {
    std::vector<std::string> args = {"-hide_banner", "-nostdin", "-y",   "-f",   "concat", "-safe", "0",
                                     "-i",           plain_file_url(list_path), "-map", "0:v", "-map", "0:a",
                                     "-c:v",         "copy"};
    args.insert(args.end(), encoder.begin() + picture_encoder_arguments, encoder.end());
    for (std::string arg : {std::string("-f"), std::string(export_format), std::string("-progress"),
                            std::string("pipe:1"), plain_file_url(output_path)})
        args.push_back(std::move(arg));
    return args;
}

// The number counts from 1 and is padded to four digits: index 0 gives segment_0001.nut, index 11
// gives 0012, and index 9999 gives 10000.
std::string segment_name(std::string_view name_template, std::size_t index) {
    std::string number = format_count(index + 1);
    if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
    return fill_template(name_template, {number});
}

// Rounds to the nearest microsecond: 2.5000004 s gives 2500000.
std::int64_t whole_microseconds(double seconds) { return std::llround(seconds * 1'000'000.0); }

}  // namespace

double total_duration_us(const VideoProject& project) {
    double seconds = 0.1;
    for (const Track& track : project.tracks)
        for (const Clip& clip : track.clips)
            if (clip.trackEnd > seconds) seconds = clip.trackEnd;  // NaN is passed over
    // A last clip end of 12.5 s gives 12,500,000 µs; with no clips the result is 100,000.
    return seconds * 1'000'000.0;
}

std::vector<std::string> ffmpeg_arguments(FilterGraph graph, RunOutput output, std::optional<std::string> graph_script) {
    std::vector<std::string> args;
    // The 14 are the three leading flags, the graph flag and its value, two maps with labels, -f
    // with its format, -progress pipe:1 and the output.
    args.reserve(graph.inputs.size() + output.encoder.size() + 14);
    for (const char* arg : {"-hide_banner", "-nostdin", "-y"}) args.emplace_back(arg);
    for (std::string& input : graph.inputs) args.push_back(std::move(input));
    if (graph_script) {
        args.emplace_back("-filter_complex_script");
        args.push_back(plain_file_url(*graph_script));
    } else {
        args.emplace_back("-filter_complex");
        args.push_back(std::move(graph.filter_complex));
    }
    args.emplace_back("-map");
    args.push_back("[" + graph.video_label + "]");
    args.emplace_back("-map");
    args.push_back("[" + graph.audio_label + "]");
    for (std::string& arg : output.encoder) args.push_back(std::move(arg));
    args.emplace_back("-f");
    args.push_back(std::move(output.format));
    args.emplace_back("-progress");
    // -progress pipe:1 makes FFmpeg write progress key=value blocks to standard output.
    args.emplace_back("pipe:1");
    args.push_back(plain_file_url(output.path));
    return args;
}

std::expected<PreparedExport, std::string> prepare_export(std::string_view project_json, std::string_view output_path,
                                                          std::string_view job_id) {
    if (auto checked = check_path_argument(output_path, "output path"); !checked)
        return std::unexpected(checked.error());
    auto project = parse_project_json(project_json);
    if (!project) return std::unexpected("invalid project JSON: " + to_text(project.error()));
    return prepare_project_export(*project, output_path, job_id);
}

std::expected<PreparedExport, std::string> prepare_project_export(const VideoProject& project,
                                                                  std::string_view output_path,
                                                                  std::string_view job_id,
                                                                  std::optional<std::size_t> most_pictures) {
    const double total_us = total_duration_us(project);
    // The checks come in this order, so nothing is claimed or created when the output is one of
    // the inputs or the job id is unusable.
    if (auto checked = check_output_is_not_an_input(project, output_path); !checked)
        return std::unexpected(checked.error());
    if (auto checked = check_job_id(job_id); !checked) return std::unexpected(checked.error());
    auto claim = claim_export(job_id, output_path);
    if (!claim) return std::unexpected(claim.error());
    auto overlay_dir = make_overlay_folder(job_id);
    if (!overlay_dir) return std::unexpected(overlay_dir.error());

    const std::vector<std::string> encoder =
        encoder_args(project.exportSettings.qualityPreset, project.exportSettings.codec);
    // Each file's container is asked once, whatever the number of its clips.
    std::unordered_map<std::string, double> prerolls;
    // Caches probe_seek_preroll by path, so clips of one file cost a single probe. The lambda
    // holds the map by reference, so it must not be used after this call returns.
    const SeekPreroll preroll_of = [&prerolls](const std::string& path) {
        auto known = prerolls.find(path);
        if (known == prerolls.end()) known = prerolls.emplace(path, probe_seek_preroll(path)).first;
        return known->second;
    };

    const std::vector<TimelineWindow> windows = plan_segments(project, most_pictures);
    PreparedExport prepared{{}, total_us, {}, {}, std::move(*claim)};
    // One window means no cut: the graph gets no window and covers the whole timeline, and no
    // segment files or list are made.
    const bool segmented = windows.size() > 1;
    std::vector<ConcatEntry> segments;
    std::vector<std::pair<FilterGraph, std::optional<std::string>>> graphs;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        GraphOptions options{segmented ? std::optional(windows[i]) : std::nullopt, preroll_of};
        auto graph = build_filter_graph(project, *overlay_dir, std::move(options));
        if (!graph) return std::unexpected(graph.error());
        // script is empty when the graph stays on the command line, else the file's path, which is
        // recorded for removal.
        auto script = write_graph_script_if_long(
            graph->filter_complex, *overlay_dir,
            segmented ? segment_name(segment_graph_template, i) : std::string(export_graph_name));
        if (!script) return std::unexpected(script.error());
        if (*script) prepared.intermediate_files.push_back(**script);
        graphs.emplace_back(std::move(*graph), std::move(*script));
    }

    std::vector<ExportRun> runs;
    if (segmented) {
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const std::string file = (*overlay_dir / segment_name(segment_file_template, i)).string();
            // A window from 10 s to 25 s gives a 15 s segment: 15,000,000 µs in its list entry and
            // as its run's duration.
            const double length = windows[i].end - windows[i].start;
            prepared.intermediate_files.push_back(file);
            segments.push_back({plain_file_url(file), whole_microseconds(length)});
            runs.push_back({ffmpeg_arguments(std::move(graphs[i].first),
                                             {picture_encoder(encoder), std::string(segment_format), file},
                                             std::move(graphs[i].second)),
                            length * 1'000'000.0});
        }
        const std::string list = (*overlay_dir / segment_list_name).string();
        // The concat list is line-based, so a folder path with a line break cannot be written into
        // it and the export stops.
        if (!fits_concat_list(list))
            return std::unexpected("the temporary folder's path holds a line break: " + json::quote(list));
        if (auto written = write_private_file(list, concat_list_text(segments)); !written)
            return std::unexpected("failed to write the segment list: " + written.error());
        // The list is pushed last, so intermediate_files.back() is the path the join run reads.
        prepared.intermediate_files.push_back(list);
    }

    // Last, so that no failure before leaves this file behind.
    auto partial = reserve_partial_output(output_path);
    if (!partial) return std::unexpected(partial.error());
    prepared.partial_path = *partial;
    if (segmented) {
        // The join writes the partial file, and its duration is the whole timeline.
        runs.push_back({join_arguments(prepared.intermediate_files.back(), encoder, prepared.partial_path), total_us});
    } else {
        // With a single window, the full encoder and MP4 write straight into the partial file from
        // the only graph built.
        runs.push_back({ffmpeg_arguments(std::move(graphs.front().first),
                                         {encoder, std::string(export_format), prepared.partial_path},
                                         std::move(graphs.front().second)),
                        total_us});
    }
    prepared.runs = std::move(runs);
    return prepared;
}

std::expected<std::string, std::string> render_project(AppHandle& app, std::string_view project_json,
                                                       const std::string& output_path, const std::string& job_id) {
    // Any preparation failure returns before run_export starts FFmpeg.
    auto prepared = prepare_export(project_json, output_path, job_id);
    if (!prepared) return std::unexpected(prepared.error());
    return run_export(app, *prepared, job_id, output_path);
}

}  // namespace tavelmoor
