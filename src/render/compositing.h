#pragma once
// The opaque black canvas of the project's size and length, and the video
// tracks' chains laid over it from the lowest index to the highest.

#include <string>
#include <string_view>
#include <vector>

#include "project/project.h"

namespace tavelmoor {

inline constexpr std::string_view base_canvas_template =
    "color=color=black:size={}x{}:duration={}:rate=30,format=yuva420p[{}]";
inline constexpr std::string_view base_canvas_label = "base_canvas";
inline constexpr std::string_view stacking_template = "[{}][{}]overlay=0:0:format=auto,trim=end={}[{}]";
inline constexpr std::string_view composite_label_template = "composite_{}";

// Appends the canvas and one overlay per video output, in video-track order.
// The overlay goes on while its upper input does, and overlapping clips can
// make a track run past the project's end, so each composite is cut there.
// returns the label of the topmost composite (the canvas without tracks).
std::string append_canvas_and_stacking(std::vector<std::string>& filters, Resolution frame, double total,
                                       const std::vector<std::string>& video_outputs);

}  // namespace tavelmoor
