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
#include <vector>

#include "project/project.h"
#include "render/timeline_window.h"

namespace tavelmoor {

// How many clip pictures (pieces of video clips, all tracks together) one
// segment may read at once. A picture decoder with its buffers costs about as
// much memory as a twentieth of the encoder's, so six of them keep a segment
// within half as much again as a one-clip export, at any frame size.
inline constexpr std::size_t pictures_per_segment = 6;

// The windows in order, covering the project from 0 to its total; one window
// for a project that needs no cut.
std::vector<TimelineWindow> plan_segments(const VideoProject& project,
                                          std::size_t most_pictures = pictures_per_segment);

}  // namespace tavelmoor
