#pragma once
// The export command: reads the project, prepares its folder, cuts the
// timeline into segments (render/segment_plan.h) and makes the FFmpeg
// command line of each, then runs them and joins them into the target
// (export_run.h), with render-progress events over the whole export.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/host.h"
#include "commands/running_exports.h"
#include "project/project.h"
#include "render/filter_graph.h"
#include "render/segment_plan.h"

namespace tavelmoor {

// The project's length for the percentage: the largest clip end over every
// track (muted ones and any type included), at least 0.1 s, in microseconds.
double total_duration_us(const VideoProject& project);

// How one FFmpeg run writes its file: the format and the file.
struct RunOutput {
    std::vector<std::string> encoder;  // encoder arguments
    std::string format;                // FFmpeg's name of the container
    std::string path;
};

// -hide_banner -nostdin -y, the inputs, -filter_complex GRAPH, -map [video],
// -map [audio], the encoder arguments, -f FORMAT, -progress pipe:1 and the
// output file, in this order. With a graph_script (the file that holds a long
// graph, graph_script.h), -filter_complex_script and that file stand in place
// of -filter_complex and the graph text. Every file is given as the file
// itself, never a protocol (render/file_url.h).
std::vector<std::string> ffmpeg_arguments(FilterGraph graph, RunOutput output,
                                          std::optional<std::string> graph_script = std::nullopt);

// One FFmpeg run of an export: a segment, or the join of the segments.
struct ExportRun {
    std::vector<std::string> ffmpeg_args;
    double duration_us = 0;  // the length of the timeline it writes
};

struct PreparedExport {
    // In order; the last one writes the export's file (the join, or the one
    // segment of a project that needs no cut).
    std::vector<ExportRun> runs;
    double total_duration_us = 0;
    // Where FFmpeg writes the export before it takes the target's place.
    std::string partial_path;
    // The segments and their list, removed when the export ends.
    std::vector<std::string> intermediate_files;
    ExportClaim claim;
};

// Everything before FFmpeg starts: checks the output path, parses the
// project, refuses an output that is one of the project's own media files,
// checks the job id and claims it and the target (one export at a time of
// each), makes the job's folder (private to the user), cuts the timeline
// into segments, builds each segment's graph (which writes the overlay
// files), writes long graphs to their files, makes the argument lists and
// reserves the file FFmpeg writes beside the target. Sends no event.
std::expected<PreparedExport, std::string> prepare_export(std::string_view project_json, std::string_view output_path,
                                                          std::string_view job_id);

// The same after the parse, for a project record; with `most_pictures`, the
// number of clip pictures a segment may read (render/segment_plan.h).
std::expected<PreparedExport, std::string> prepare_project_export(const VideoProject& project,
                                                                  std::string_view output_path,
                                                                  std::string_view job_id,
                                                                  std::optional<std::size_t> most_pictures = std::nullopt);

// The whole command; the answer is output_path on success.
std::expected<std::string, std::string> render_project(AppHandle& app, std::string_view project_json,
                                                       const std::string& output_path, const std::string& job_id);

}  // namespace tavelmoor
