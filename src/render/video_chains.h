#pragma once
// One chain of video filters per video track: each clip cut from its input,
// fitted on a transparent frame of the project's size and colour-corrected,
// with transparent sources in the gaps and joins or fades between clips.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/project.h"
#include "render/graph_inputs.h"
#include "render/timeline_window.h"

namespace tavelmoor {

// Every clip leaves its chain alike, whatever its file: 30 frames a second
// in the time base that concat gives its output (xfade refuses inputs whose
// rate or time base differ), square pixels (concat refuses a different pixel
// shape; a 720x576 4:3 picture is first widened to 768x576 so it keeps its
// shape on screen), and the border padded after the alpha plane exists, so
// that it is transparent and lower tracks show through it. Its input is
// already seeked to the clip's piece, and its frames keep the times the seek
// gives them: a picture that starts after the piece's start (a file whose
// sound begins first) shows at its own time, its first picture held before
// it. It lasts exactly its number of frames: where the file's picture runs
// out first (or a fade out of the clip needs more), its last picture is held;
// where the piece holds no picture at all (it lies past the end of the file's
// picture), the clip is transparent, so that a fade into it never waits for
// frames and later clips keep their times. The frames are then numbered anew
// on the 30 fps grid, because frames made after the end of an empty input
// have no time of their own.
//
// The chain is written in three parts: how the clip's frames are taken from
// its input, how they are fitted and corrected, and how they are held to the
// clip's length.
// Its input begins a little before the clip (graph_inputs.h), and its times
// are moved so that the clip begins at 0; each frame of the clip shows the
// picture on screen at its time, the last one that began at or before it
// (give or take 2 ms, so that timestamps rounded to the millisecond, as in
// Matroska, land on their own frame).
inline constexpr std::string_view video_clip_input_template =
    "[{}:v]setpts=PTS-{}/TB,fps=30:start_time=0:round=up,settb=AVTB";
inline constexpr double picture_time_tolerance_seconds = 0.002;
inline constexpr std::string_view video_clip_fit_template =
    ",scale=iw*sar:ih,scale={}:{}:force_original_aspect_ratio=decrease";
// Only a clip whose colour correction is not neutral gets eq and
// colortemperature, which at their neutral values still tint the picture
// (grey C0C0C0 comes out C0BFBC) and take a large part of an export's time.
inline constexpr std::string_view video_clip_color_template =
    ",eq=brightness={}:contrast={}:saturation={},colortemperature=temperature={}";
inline constexpr std::string_view video_clip_hold_template =
    ",format=yuva420p,pad={}:{}:(ow-iw)/2:(oh-ih)/2:color=black@0.0,setsar=1,"
    "tpad=stop=-1:stop_mode=clone,tpad=stop=-1:stop_mode=add:color=black@0.0,setpts=N/FRAME_RATE/TB,"
    "trim=end_frame={}[{}]";
inline constexpr std::string_view transparent_source_template =
    "color=color=black@0.0:size={}x{}:duration={}:rate=30,format=yuva420p[{}]";
// concat counts a part of one frame as lasting no time at all (it measures a
// part by its frames' mean distance), so the frame after it would take its
// time; every part has its exact number of frames, so the joined frames are
// numbered anew instead.
inline constexpr std::string_view video_join_template = "[{}][{}]concat=n=2:v=1:a=0,setpts=N/30/TB[{}]";
// xfade times the frames after a fade as the offset plus the clip's own time,
// both rounded to the microsecond, which can put a frame a microsecond after
// its place on the grid, where the stacking takes it for the next frame's;
// its frames are numbered anew too.
inline constexpr std::string_view video_transition_template =
    "[{}][{}]xfade=transition=fade:duration={}:offset={},setpts=N/30/TB[{}]";

struct VideoChainContext {
    double total = 0;
    Resolution frame;
    InputList& inputs;
    // The stretch of the timeline the graph renders; the whole when none.
    std::optional<TimelineWindow> window;
};

// Appends the chain of the video track at `position` to `filters` and returns
// the label of the pad where the chain ends.
std::string append_video_track_chain(std::vector<std::string>& filters, const Track& track,
                                     std::size_t position, const VideoChainContext& context);

}  // namespace tavelmoor
