#include "render/track_plan.h"

#include <algorithm>
#include <cmath>

namespace tavelmoor {

namespace {

// About 3,000 years; keeps every product of positions within 64 bits.
constexpr double longest_seconds = 1e11;

// xfade accepts fades of at most 60 s.
constexpr double longest_fade_seconds = 60;

// The smallest piece of a file a clip reads, so that its stream always has a
// picture or sound to hold even when sourceOut does not lie after sourceIn.
std::int64_t at_least_one(std::int64_t units) { return std::max<std::int64_t>(units, 1); }

}  // namespace

std::int64_t grid_position(double seconds, std::int64_t per_second) {
    if (std::isnan(seconds)) return 0;
    const double clamped = std::clamp(seconds, -longest_seconds, longest_seconds);
    return std::llround(clamped * static_cast<double>(per_second));
}

std::vector<ClipSpan> plan_track(const std::vector<const Clip*>& clips, std::int64_t per_second, bool with_fades) {
    struct Placed {
        const Clip* clip;
        std::int64_t start;
        std::int64_t end;
    };
    std::vector<Placed> placed;
    placed.reserve(clips.size());
    for (const Clip* clip : clips) {
        const std::int64_t start = grid_position(std::max(clip->trackStart, 0.0), per_second);
        const std::int64_t end = grid_position(clip->trackEnd, per_second);
        if (end > start) placed.push_back({clip, start, end});
    }

    // A later clip takes over at its start; the earlier one does not come
    // back after it.
    std::vector<Placed> shown;
    shown.reserve(placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        Placed p = placed[i];
        if (i + 1 < placed.size()) p.end = std::min(p.end, placed[i + 1].start);
        if (p.end > p.start) shown.push_back(p);
    }

    std::vector<ClipSpan> plan(shown.size());
    const std::int64_t longest_fade = grid_position(longest_fade_seconds, per_second);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        ClipSpan& span = plan[i];
        span.clip = shown[i].clip;
        span.start = shown[i].start;
        if (with_fades && i > 0 && span.clip->transitionIn) {
            // A fade lasts at most as long as the clip it leads into: the
            // fade needs a frame of the clip for every frame it blends.
            const std::int64_t wanted = grid_position(span.clip->transitionIn->durationSeconds, per_second);
            span.fade = std::clamp<std::int64_t>(wanted, 0, std::min(shown[i].end - span.start, longest_fade));
        }
    }

    for (std::size_t i = 0; i < plan.size(); ++i) {
        ClipSpan& span = plan[i];
        const Clip& clip = *span.clip;
        const std::int64_t own_end = grid_position(clip.trackEnd, per_second);
        std::int64_t end = shown[i].end;
        if (i + 1 < plan.size() && plan[i + 1].fade > 0 && own_end >= plan[i + 1].start)
            // The fade into the next clip blends from this clip's own frames
            // where they reach, and from its last picture held beyond them.
            end = plan[i + 1].start + plan[i + 1].fade;
        span.length = end - span.start;

        const std::int64_t chain_end = i == 0 ? 0 : plan[i - 1].start + plan[i - 1].length;
        span.before = span.start + span.fade - chain_end;

        // The clip shows its file from sourceIn at its trackStart; a clip
        // that starts before 0 shows the part from 0 on.
        const double skipped = std::max(0.0, -clip.trackStart);
        span.source_in = clip.sourceIn + skipped;
        const std::int64_t media_units = at_least_one(std::min(end, own_end) - span.start);
        const double piece = clip.sourceOut - clip.sourceIn - skipped;
        span.source_length = std::min(piece, static_cast<double>(media_units) / static_cast<double>(per_second));
        if (!(span.source_length > 0)) span.source_length = 1.0 / static_cast<double>(per_second);
    }
    return plan;
}

std::vector<ClipSpan> window_plan(const std::vector<ClipSpan>& plan, std::int64_t first, std::int64_t end,
                                  std::int64_t per_second) {
    const double unit = 1.0 / static_cast<double>(per_second);
    std::vector<ClipSpan> windowed;
    std::int64_t chain_end = 0;
    for (const ClipSpan& span : plan) {
        const std::int64_t span_end = span.start + span.length;
        if (span_end <= first || span.start >= end) continue;
        ClipSpan part = span;
        const std::int64_t start = std::max(span.start, first);
        const std::int64_t skipped = start - span.start;
        part.start = start - first;
        part.length = std::min(span_end, end) - start;
        // A fade needs the clip before it, which a window that begins at the
        // fading clip does not hold.
        if (skipped > 0 || windowed.empty()) part.fade = 0;
        if (skipped > 0) {
            const double skipped_seconds = static_cast<double>(skipped) * unit;
            if (span.source_length - skipped_seconds >= unit) {
                part.source_in = span.source_in + skipped_seconds;
                part.source_length = span.source_length - skipped_seconds;
            } else {
                // Past the clip's own media the whole window part holds its
                // last picture: read just that.
                part.source_in = span.source_in + std::max(span.source_length - unit, 0.0);
                part.source_length = unit;
            }
        }
        part.source_length = std::min(part.source_length, static_cast<double>(part.length) * unit);
        if (!(part.source_length > 0)) part.source_length = unit;
        part.before = part.start + part.fade - chain_end;
        chain_end = part.start + part.length;
        windowed.push_back(part);
    }
    return windowed;
}

std::vector<ClipSpan> windowed(std::vector<ClipSpan> plan, const std::optional<TimelineWindow>& window,
                               std::int64_t per_second) {
    if (!window) return plan;
    return window_plan(plan, grid_position(window->start, per_second), grid_position(window->end, per_second),
                       per_second);
}

std::int64_t plan_end(const std::vector<ClipSpan>& plan) {
    return plan.empty() ? 0 : plan.back().start + plan.back().length;
}

}  // namespace tavelmoor
