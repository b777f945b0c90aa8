#pragma once
// An export runs in segments: the timeline is cut into windows
// (render/timeline_window.h), each rendered by an FFmpeg run of its own and
// joined at the end. FFmpeg keeps every input's decoder and buffers from the
// start of a run to its end, so a run's memory grows with the number of clip
// pictures it reads; a segment holds at most a few of them, and the export's
// memory stays that of its busiest segment however many clips it has.
//
// Cuts lie on the frame grid at the borders of clips, never inside a fade
// (both pictures of a fade must be in one run), and preferably where no clip
// goes on across them, so that no clip is read in two pieces.

#include <cstddef>
#include <optional>
#include <vector>

#include "project/project.h"
#include "render/timeline_window.h"

namespace tavelmoor {

// How many clip pictures (pieces of video clips, all tracks together) one
// segment may read at once. A picture decoder with its buffers costs about a
// twentieth of what the encoder of a picture its size holds, so six of them
// keep a segment within half as much again as a one-clip export. The
// encoder's share grows with the project's frame size, and every FFmpeg run
// costs a fixed time to start, so a project smaller than 1080p lets a
// segment read more pictures, up to four times as many.
inline constexpr std::size_t pictures_per_segment = 6;
inline constexpr std::size_t most_pictures_per_segment = 24;

// The number of pictures a segment of this project may read.
std::size_t pictures_per_segment_for(Resolution frame);

// The windows in order, covering the project from 0 to its total; one window
// for a project that needs no cut. Without `most_pictures`, the project's own
// (pictures_per_segment_for).
std::vector<TimelineWindow> plan_segments(const VideoProject& project,
                                          std::optional<std::size_t> most_pictures = std::nullopt);

}  // namespace tavelmoor
