#pragma once
// Where each clip of a track lies on a whole-number grid (video frames at 30
// a second, audio samples at 48000 a second), so that every segment of a
// chain has an exact length and concatenation cannot drift however many
// clips come before. A later clip takes over from an earlier one at its
// trackStart; a fade into a clip makes the chain before it reach the fade's
// end.

#include <cstdint>
#include <optional>
#include <vector>

#include "project/project.h"
#include "render/timeline_window.h"

namespace tavelmoor {

inline constexpr std::int64_t video_frames_per_second = 30;
inline constexpr std::int64_t audio_samples_per_second = 48000;

// The nearest grid position to a time; times outside the range a project
// can sensibly hold are clamped, and a time that is not a number is 0.
std::int64_t grid_position(double seconds, std::int64_t per_second);

struct ClipSpan {
    const Clip* clip = nullptr;
    std::int64_t start = 0;   // grid position where the clip's picture or sound begins
    std::int64_t length = 0;  // grid units of the clip's stream, held or padded past its media
    std::int64_t before = 0;  // grid units of transparency or silence between the chain and this clip
    std::int64_t fade = 0;    // grid units of the incoming fade; 0 joins without one
    double source_in = 0;     // where in its file the clip's media begins, seconds
    double source_length = 0; // seconds of the file the clip plays
};

// The clips (in trackStart order) that show on the track, each with its span.
// A clip with nothing left to show (no length on the grid, or taken over at
// its start) is left out. Fades are read only when `with_fades` is set; the
// first clip never fades in.
std::vector<ClipSpan> plan_track(const std::vector<const Clip*>& clips, std::int64_t per_second, bool with_fades);

// The part of a plan that lies in [first, end) on the grid, its times counted
// from `first`: a clip that began before `first` shows from there on, reading
// its file from that point, and ends where it did or at `end`. A fade into a
// clip is kept only where the clip starts inside the window (a window never
// begins inside a fade, render/segment_plan.h).
std::vector<ClipSpan> window_plan(const std::vector<ClipSpan>& plan, std::int64_t first, std::int64_t end,
                                  std::int64_t per_second);

// The plan as window_plan cuts it to the window; the plan itself without one.
std::vector<ClipSpan> windowed(std::vector<ClipSpan> plan, const std::optional<TimelineWindow>& window,
                               std::int64_t per_second);

// The grid position where a planned chain ends.
std::int64_t plan_end(const std::vector<ClipSpan>& plan);

}  // namespace tavelmoor
