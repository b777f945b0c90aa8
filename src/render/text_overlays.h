#pragma once
// The text overlays of the video tracks' clips: one drawtext filter each,
// drawn over the composite in track order, stored clip order and stored
// overlay order, with the text read from a file of its own.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/project.h"
#include "render/timeline_window.h"

namespace tavelmoor {

inline constexpr std::string_view drawtext_template =
    "[{}]drawtext=fontfile={}:textfile={}:expansion=none:x=(w*{})-(text_w/2):y=(h*{})-(text_h/2):"
    "fontsize={}:fontcolor={}:alpha={}:enable={}[{}]";
inline constexpr std::string_view overlay_alpha_template =
    "if(lt(t,{}+{}),(t-{0})/{},if(gt(t,{}-{}),({2}-t)/{},1))";
inline constexpr std::string_view overlay_enable_template = "between(t,{},{})";
inline constexpr std::string_view text_label_template = "text_{}";
inline constexpr std::string_view overlay_file_name_template = "{}.txt";

// Writes each overlay's text file into overlay_dir and appends its filter,
// starting from the pad `current_label`; returns the last label made. With a
// window, only the overlays shown in it are drawn (and their files written),
// on the window's own times.
std::expected<std::string, std::string> append_text_overlays(std::vector<std::string>& filters,
                                                             const std::vector<const Track*>& video_tracks,
                                                             std::string current_label,
                                                             const std::filesystem::path& overlay_dir,
                                                             std::optional<TimelineWindow> window = std::nullopt);

}  // namespace tavelmoor
