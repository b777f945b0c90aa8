#pragma once
// One chain of video filters per video track: each clip cut from its input,
// fitted on a transparent frame of the project's size and colour-corrected,
// with transparent sources in the gaps and joins or fades between clips.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "project/project.h"
#include "render/graph_inputs.h"

namespace tavelmoor {

// Every clip leaves its chain alike, whatever its file: 30 frames a second
// in the time base that concat gives its output (xfade refuses inputs whose
// rate or time base differ), square pixels (concat refuses a different pixel
// shape; a 720x576 4:3 picture is first widened to 768x576 so it keeps its
// shape on screen), and the border padded after the alpha plane exists, so
// that it is transparent and lower tracks show through it. Its input is
// already seeked to the clip's piece. It lasts exactly its number of frames:
// where the file's picture runs out first (or a fade out of the clip needs
// more), its last picture is held; where the piece holds no picture at all
// (it lies past the end of the file's picture), the clip is transparent, so
// that a fade into it never waits for frames and later clips keep their
// times. The frames are then numbered anew on the 30 fps grid, because
// frames made after the end of an empty input have no time of their own.
inline constexpr std::string_view video_clip_chain_template =
    "[{}:v]fps=30,setpts=PTS-STARTPTS,settb=AVTB,scale=iw*sar:ih,"
    "scale={}:{}:force_original_aspect_ratio=decrease,eq=brightness={}:contrast={}:saturation={},"
    "colortemperature=temperature={},format=yuva420p,pad={1}:{}:(ow-iw)/2:(oh-ih)/2:color=black@0.0,setsar=1,"
    "tpad=stop=-1:stop_mode=clone,tpad=stop=-1:stop_mode=add:color=black@0.0,setpts=N/FRAME_RATE/TB,"
    "trim=end_frame={7}[{8}]";
// The same for a clip whose colour correction is neutral: without eq and
// colortemperature, which at their neutral values still tint the picture
// (grey C0C0C0 comes out C0BFBC) and take a large part of an export's time.
inline constexpr std::string_view video_clip_chain_neutral_template =
    "[{}:v]fps=30,setpts=PTS-STARTPTS,settb=AVTB,scale=iw*sar:ih,"
    "scale={}:{}:force_original_aspect_ratio=decrease,format=yuva420p,pad={1}:{}:(ow-iw)/2:(oh-ih)/2:color=black@0.0,"
    "setsar=1,tpad=stop=-1:stop_mode=clone,tpad=stop=-1:stop_mode=add:color=black@0.0,setpts=N/FRAME_RATE/TB,"
    "trim=end_frame={}[{}]";
// A run of clips read from one clip list: only the frames of each piece pass
// (the reader also gives the frames decoded on the way to a piece's start),
// and the grid starts at the list's own start, so that every clip of the run
// begins at its place even when a piece holds fewer pictures than its length
// (the last one is held). A piece's first picture shows from the frame it
// falls in, as the first picture of a clip's own input shows at its start.
inline constexpr std::string_view video_run_chain_template =
    "[{}:v]select=concatdec_select,fps=30:start_time=0:round=down,settb=AVTB,scale=iw*sar:ih,"
    "scale={}:{}:force_original_aspect_ratio=decrease,eq=brightness={}:contrast={}:saturation={},"
    "colortemperature=temperature={},format=yuva420p,pad={1}:{}:(ow-iw)/2:(oh-ih)/2:color=black@0.0,setsar=1,"
    "tpad=stop=-1:stop_mode=clone,tpad=stop=-1:stop_mode=add:color=black@0.0,setpts=N/FRAME_RATE/TB,"
    "trim=end_frame={7}[{8}]";
inline constexpr std::string_view video_run_chain_neutral_template =
    "[{}:v]select=concatdec_select,fps=30:start_time=0:round=down,settb=AVTB,scale=iw*sar:ih,"
    "scale={}:{}:force_original_aspect_ratio=decrease,format=yuva420p,pad={1}:{}:(ow-iw)/2:(oh-ih)/2:color=black@0.0,"
    "setsar=1,tpad=stop=-1:stop_mode=clone,tpad=stop=-1:stop_mode=add:color=black@0.0,setpts=N/FRAME_RATE/TB,"
    "trim=end_frame={}[{}]";
inline constexpr std::string_view transparent_source_template =
    "color=color=black@0.0:size={}x{}:duration={}:rate=30,format=yuva420p[{}]";
inline constexpr std::string_view video_join_template = "[{}][{}]concat=n=2:v=1:a=0[{}]";
inline constexpr std::string_view video_transition_template =
    "[{}][{}]xfade=transition=fade:duration={}:offset={}[{}]";

struct VideoChainContext {
    double total = 0;
    Resolution frame;
    InputList& inputs;
};

// Appends the chain of the video track at `position` to `filters` and returns
// the label of the pad where the chain ends.
std::string append_video_track_chain(std::vector<std::string>& filters, const Track& track,
                                     std::size_t position, const VideoChainContext& context);

}  // namespace tavelmoor
