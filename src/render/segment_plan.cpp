#include "render/segment_plan.h"

#include <algorithm>
#include <cstdint>

#include "render/graph_inputs.h"
#include "render/track_plan.h"

namespace tavelmoor {

namespace {

// Sound decoders are small; a segment may read many more pieces of sound than
// of pictures, but not thousands of files at once either.
constexpr std::size_t sounds_per_pictures = 8;

struct Piece {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool picture = false;
};

// A cut strictly inside (low, high) would part a fade from what it fades out
// of.
struct Forbidden {
    std::int64_t low = 0;
    std::int64_t high = 0;
};

struct Timeline {
    std::vector<Piece> pieces;
    std::vector<Forbidden> forbidden;
};

Timeline read_timeline(const VideoProject& project) {
    const InputList inputs = make_input_list(collect_used_assets(project, collect_used_asset_ids(project)));
    Timeline timeline;
    for (const Track* track : collect_video_tracks(project)) {
        const std::vector<ClipSpan> plan = plan_track(playable_clips(*track, inputs), video_frames_per_second, true);
        for (std::size_t i = 0; i < plan.size(); ++i) {
            timeline.pieces.push_back({plan[i].start, plan[i].start + plan[i].length, true});
            if (i > 0 && plan[i].fade > 0) {
                // The fade needs what it fades out of in its segment: a cut
                // at the fading clip's start keeps the clip before it there
                // when that clip runs on into the fade; after a gap, at
                // least a frame of the clip before must be in the segment.
                const std::int64_t before_end = plan[i - 1].start + plan[i - 1].length;
                const std::int64_t low = before_end > plan[i].start ? plan[i].start : before_end - 1;
                timeline.forbidden.push_back({low, plan[i].start + plan[i].fade});
            }
        }
    }
    for (const Track* track : collect_audio_tracks(project))
        for (const ClipSpan& span : plan_track(playable_clips(*track, inputs), video_frames_per_second, false))
            timeline.pieces.push_back({span.start, span.start + span.length, false});
    return timeline;
}

struct Load {
    std::size_t pictures = 0;
    std::size_t sounds = 0;
    bool clean_end = true;  // no piece goes on across the window's end
};

Load load_of(const Timeline& timeline, std::int64_t first, std::int64_t end) {
    Load load;
    for (const Piece& piece : timeline.pieces) {
        if (piece.start < end && piece.end > first) ++(piece.picture ? load.pictures : load.sounds);
        if (piece.start < end && piece.end > end) load.clean_end = false;
    }
    return load;
}

bool fits(const Load& load, std::size_t most_pictures) {
    return load.pictures <= most_pictures && load.sounds <= most_pictures * sounds_per_pictures;
}

std::vector<std::int64_t> cut_candidates(const Timeline& timeline, std::int64_t total_frames) {
    std::vector<std::int64_t> cuts;
    for (const Piece& piece : timeline.pieces)
        for (const std::int64_t at : {piece.start, piece.end})
            if (at > 0 && at < total_frames) cuts.push_back(at);
    std::ranges::sort(cuts);
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::erase_if(cuts, [&](std::int64_t at) {
        return std::ranges::any_of(timeline.forbidden,
                                   [at](const Forbidden& zone) { return at > zone.low && at < zone.high; });
    });
    return cuts;
}

double frame_time(std::int64_t frame) {
    return static_cast<double>(frame) / static_cast<double>(video_frames_per_second);
}

}  // namespace

std::size_t pictures_per_segment_for(Resolution frame) {
    constexpr double full_hd_pixels = 1920.0 * 1080.0;
    const double pixels = std::max(1.0, static_cast<double>(frame.width) * static_cast<double>(frame.height));
    const double scaled = static_cast<double>(pictures_per_segment) * full_hd_pixels / pixels;
    return static_cast<std::size_t>(std::clamp(scaled, static_cast<double>(pictures_per_segment),
                                               static_cast<double>(most_pictures_per_segment)));
}

std::vector<TimelineWindow> plan_segments(const VideoProject& project, std::optional<std::size_t> most_pictures_given) {
    const std::size_t most_pictures = most_pictures_given.value_or(pictures_per_segment_for(project.resolution));
    const double total = project_total(project);
    const std::int64_t total_frames = grid_position(total, video_frames_per_second);
    const Timeline timeline = read_timeline(project);
    const std::vector<std::int64_t> cuts = cut_candidates(timeline, total_frames);

    std::vector<TimelineWindow> windows;
    std::int64_t first = 0;
    auto next = cuts.begin();
    while (next != cuts.end() && !fits(load_of(timeline, first, total_frames), most_pictures)) {
        // The farthest cut that keeps the segment within its load, one that
        // parts no clip if there is such; the nearest cut when even that
        // segment is too busy (nothing can be cut out of it).
        std::optional<std::int64_t> farthest;
        std::optional<std::int64_t> farthest_clean;
        for (auto cut = next; cut != cuts.end(); ++cut) {
            const Load load = load_of(timeline, first, *cut);
            if (!fits(load, most_pictures)) break;
            farthest = *cut;
            if (load.clean_end) farthest_clean = *cut;
        }
        const std::int64_t chosen = farthest_clean.value_or(farthest.value_or(*next));
        windows.push_back({frame_time(first), frame_time(chosen)});
        first = chosen;
        next = std::ranges::upper_bound(cuts, first);
    }
    windows.push_back({frame_time(first), total});
    return windows;
}

}  // namespace tavelmoor
