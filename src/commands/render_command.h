#pragma once
// The export command: reads the project, prepares its overlay folder and the
// whole FFmpeg command line, starts FFmpeg beside the program and follows it
// to its end with render-progress events (render_run.h).

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/host.h"
#include "project/project.h"
#include "render/filter_graph.h"

namespace tavelmoor {

// The project's length for the percentage: the largest clip end over every
// track (muted ones and any type included), at least 0.1 s, in microseconds.
double total_duration_us(const VideoProject& project);

// -y, the inputs, -filter_complex GRAPH, -map [video], -map [audio], the
// encoder arguments, -progress pipe:1 and the output path, in this order
// (a path that starts with "-" gets "./" in front, so it is never an option).
// With a graph_script (the file that holds a long graph, graph_script.h),
// -filter_complex_script and that path stand in place of -filter_complex
// and the graph text.
std::vector<std::string> ffmpeg_arguments(FilterGraph graph, std::vector<std::string> encoder,
                                          std::string_view output_path,
                                          std::optional<std::string> graph_script = std::nullopt);

struct PreparedExport {
    std::vector<std::string> ffmpeg_args;
    double total_duration_us = 0;
};

// Everything before FFmpeg starts: checks the output path, parses the
// project, refuses an output that is one of the export's own media files,
// checks the job id, makes the overlay folder (private to the user), builds
// the graph (which writes the overlay files), writes a long graph to its file
// and makes the argument list. Sends no event.
std::expected<PreparedExport, std::string> prepare_export(std::string_view project_json, std::string_view output_path,
                                                          std::string_view job_id);

// The whole command; the answer is output_path on success.
std::expected<std::string, std::string> render_project(AppHandle& app, std::string_view project_json,
                                                       const std::string& output_path, const std::string& job_id);

}  // namespace tavelmoor
