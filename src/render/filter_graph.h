#pragma once
// Turns a project into FFmpeg's input list, one filter graph text and the
// labels of its two final pads. Writes the text-overlay files into
// overlay_dir, which it creates first.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "project/project.h"
#include "render/graph_inputs.h"
#include "render/timeline_window.h"

namespace tavelmoor {

struct FilterGraph {
    std::vector<std::string> inputs;
    std::string filter_complex;
    std::string video_label;
    std::string audio_label;
};

struct GraphOptions {
    // The stretch of the timeline to render (render/segment_plan.h); the
    // whole project, from 0 to its total, when not given.
    std::optional<TimelineWindow> window;
    // How far before its clip each input is seeked; none when not given.
    SeekPreroll preroll_of;
};

std::expected<FilterGraph, std::string> build_filter_graph(const VideoProject& project,
                                                           const std::filesystem::path& overlay_dir,
                                                           GraphOptions options = {});

}  // namespace tavelmoor
