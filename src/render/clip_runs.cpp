/*
 * Splits a track's planned clips into runs: neighbours that play the same file, get the same
 * treatment, and have no gap or fade before the later clip. Each run then becomes the list of
 * concat pieces that its single input plays. group_runs returns spans into the plan vector, so the
 * plan must outlive them and must not be resized while they are in use. run_span and run_pieces
 * each take one of those spans.
 */
#include "render/clip_runs.h"

#include <cmath>

namespace tavelmoor {

namespace {

// Two times of a file this close are one point: the pieces' ends come from
// sums and grid divisions that need not round the same way.
constexpr std::int64_t same_point_us = 2;

bool continues_run(const ClipSpan& previous, const ClipSpan& next, const InputList& inputs,
                   SameTreatment same_treatment) {
    if (next.before != 0 || next.fade != 0) return false;
    // Paths are compared, not asset ids, so two assets that name one file can share a run; a clip
    // whose id resolves to no path never joins its neighbour.
    const std::string* previous_path = inputs.path_for(previous.clip->assetId);
    const std::string* next_path = inputs.path_for(next.clip->assetId);
    return previous_path && next_path && *previous_path == *next_path &&
           same_treatment(*previous.clip, *next.clip);
}

std::int64_t seconds_to_us(double seconds) { return std::llround(seconds * 1e6); }

std::int64_t grid_to_us(std::int64_t units, std::int64_t per_second) {
    return std::llround(static_cast<double>(units) * 1e6 / static_cast<double>(per_second));
}

}  // namespace

std::vector<std::span<const ClipSpan>> group_runs(const std::vector<ClipSpan>& plan, const InputList& inputs,
                                                  SameTreatment same_treatment) {
    std::vector<std::span<const ClipSpan>> runs;
    std::size_t first = 0;
    // The loop goes one past the last clip so that the final run is closed too. For clips 0..2
    // where only clip 1 continues clip 0, the runs are [0,2) and [2,3); an empty plan gives no
    // runs.
    for (std::size_t i = 1; i <= plan.size(); ++i) {
        if (i < plan.size() && continues_run(plan[i - 1], plan[i], inputs, same_treatment)) continue;
        if (i > first) runs.emplace_back(plan.data() + first, i - first);
        first = i;
    }
    return runs;
}

ClipSpan run_span(std::span<const ClipSpan> run) {
    ClipSpan whole = run.front();
    // The length runs from the first clip's start to the last clip's end, so the whole run is one
    // stretch of the grid.
    whole.length = run.back().start + run.back().length - whole.start;
    return whole;
}

std::vector<ConcatPiece> run_pieces(std::span<const ClipSpan> run, double file_start, std::int64_t per_second) {
    std::vector<ConcatPiece> pieces;
    pieces.reserve(run.size());
    const std::int64_t run_start = run.front().start;
    for (std::size_t i = 0; i < run.size(); ++i) {
        const ClipSpan& span = run[i];
        // A piece lasts until the next clip starts rather than until its own end, so every clip
        // begins exactly at its grid position.
        const std::int64_t end = i + 1 < run.size() ? run[i + 1].start : span.start + span.length;
        ConcatPiece piece;
        piece.in_us = seconds_to_us(file_start + span.source_in);
        piece.out_us = seconds_to_us(file_start + span.source_in + span.source_length);
        // Each duration is the difference of two rounded offsets from the run's start, so rounding
        // never adds up. At 30 per second, offsets of 0, 1 and 2 frames give 0, 33333 and 66667
        // us, so the durations are 33333 and 33334.
        piece.duration_us = grid_to_us(end - run_start, per_second) - grid_to_us(span.start - run_start, per_second);
        if (!pieces.empty()) {
            ConcatPiece& last = pieces.back();
            // A piece may absorb the next one only if it plays its file through at normal speed,
            // meaning its file span equals its duration within 2 us. For example, in 1000000, out
            // 2000000 and duration 1000001 qualifies, and a next piece starting at 2000001 merges
            // into it.
            const bool last_plays_through = std::llabs(last.out_us - last.in_us - last.duration_us) <= same_point_us;
            if (last_plays_through && std::llabs(piece.in_us - last.out_us) <= same_point_us) {
                last.out_us = piece.out_us;
                last.duration_us += piece.duration_us;
                continue;
            }
        }
        pieces.push_back(piece);
    }
    return pieces;
}

}  // namespace tavelmoor
