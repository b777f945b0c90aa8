#pragma once
// Turns a project into FFmpeg's input list, one filter graph text and the
// labels of its two final pads. Writes the text-overlay files and the clip
// lists into overlay_dir, which it creates first.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "project/project.h"
#include "render/graph_inputs.h"

namespace tavelmoor {

struct FilterGraph {
    std::vector<std::string> inputs;
    std::string filter_complex;
    std::string video_label;
    std::string audio_label;
};

// With `start_time`, clips that follow each other from one file share one
// input, a clip list written into overlay_dir; without it every clip is an
// input of its own.
std::expected<FilterGraph, std::string> build_filter_graph(const VideoProject& project,
                                                           const std::filesystem::path& overlay_dir,
                                                           const FileStartTime& start_time = {});

}  // namespace tavelmoor
