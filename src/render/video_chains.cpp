#include "render/video_chains.h"

#include <algorithm>
#include <optional>

#include "render/filter_template.h"
#include "render/number_format.h"
#include "render/track_labels.h"

namespace tavelmoor {

namespace {

// Gaps and tails at or below this length are no gaps; generated sources last
// at least this long.
constexpr double gap_threshold_seconds = 0.01;

constexpr double neutral_temperature_kelvin = 6500;
constexpr double lowest_temperature_kelvin = 1000;
constexpr double highest_temperature_kelvin = 40000;

std::string clip_chain(const Clip& clip, const VideoChainContext& context, const std::string& label) {
    const ColorCorrection& color = clip.colorCorrection;
    const double temperature = std::clamp(neutral_temperature_kelvin + color.whiteBalanceKelvinShift,
                                          lowest_temperature_kelvin, highest_temperature_kelvin);
    return fill_template(video_clip_chain_template,
                         {format_count(context.inputs.index_for(clip.assetId)), format_number(clip.sourceIn),
                          format_number(clip.sourceOut), format_count(context.frame.width),
                          format_count(context.frame.height),
                          format_number(color.brightness + 0.5 * color.exposure),
                          format_number(color.contrast + 1), format_number(color.saturation + 1),
                          format_number(temperature), label});
}

std::string transparent_source(const VideoChainContext& context, double duration, const std::string& label) {
    return fill_template(transparent_source_template,
                         {format_count(context.frame.width), format_count(context.frame.height),
                          format_number(std::max(duration, gap_threshold_seconds)), label});
}

std::string join(const std::string& first, const std::string& second, const std::string& label) {
    return fill_template(video_join_template, {first, second, label});
}

}  // namespace

std::string append_video_track_chain(std::vector<std::string>& filters, const Track& track,
                                     std::size_t position, const VideoChainContext& context) {
    TrackLabels labels(video_track_label_template, position);
    if (track.clips.empty()) {
        std::string empty = labels.next("empty");
        filters.push_back(transparent_source(context, context.total, empty));
        return empty;
    }

    std::optional<std::string> chain;
    double previous_end = 0;
    for (const Clip* clip : clips_by_track_start(track)) {
        std::string clip_label = labels.next("clip");
        filters.push_back(clip_chain(*clip, context, clip_label));
        if (!chain) {
            // The first clip of a track never fades in from anything.
            if (clip->trackStart > gap_threshold_seconds) {
                std::string gap = labels.next("gap");
                filters.push_back(transparent_source(context, clip->trackStart, gap));
                std::string merged = labels.next("merge");
                filters.push_back(join(gap, clip_label, merged));
                chain = std::move(merged);
            } else {
                chain = std::move(clip_label);
            }
        } else if (clip->transitionIn) {
            const double duration = clip->transitionIn->durationSeconds;
            const double offset = std::max(clip->trackStart, 0.0);
            // The fade blends the chain's frames from the offset on with the
            // clip's first frames. Where the chain ends before the fade does
            // (an adjacent clip, a gap before it), FFmpeg would drop the clip
            // instead, so the chain is first lengthened with transparency.
            // The fade then ends the chain at the clip's trackEnd, and the
            // clips after it keep their times.
            const double missing = offset + std::max(duration, 0.0) - previous_end;
            if (missing > -gap_threshold_seconds) {
                std::string gap = labels.next("gap");
                filters.push_back(transparent_source(context, missing, gap));
                std::string lengthened = labels.next("merge");
                filters.push_back(join(*chain, gap, lengthened));
                chain = std::move(lengthened);
            }
            std::string faded = labels.next("xfade");
            filters.push_back(fill_template(video_transition_template,
                                            {*chain, clip_label, format_number(duration), format_number(offset),
                                             faded}));
            chain = std::move(faded);
        } else {
            const double gap_seconds = clip->trackStart - previous_end;
            if (gap_seconds > gap_threshold_seconds) {
                std::string gap = labels.next("gap");
                filters.push_back(transparent_source(context, gap_seconds, gap));
                std::string before_gap = labels.next("merge");
                filters.push_back(join(*chain, gap, before_gap));
                std::string merged = labels.next("merge");
                filters.push_back(join(before_gap, clip_label, merged));
                chain = std::move(merged);
            } else {
                // Overlapping clips play one after the other.
                std::string merged = labels.next("merge");
                filters.push_back(join(*chain, clip_label, merged));
                chain = std::move(merged);
            }
        }
        previous_end = clip->trackEnd;
    }

    if (context.total - gap_threshold_seconds > previous_end) {
        std::string tail = labels.next("tailgap");
        filters.push_back(transparent_source(context, context.total - previous_end, tail));
        std::string final_label = labels.next("final");
        filters.push_back(join(*chain, tail, final_label));
        return final_label;
    }
    return *chain;
}

}  // namespace tavelmoor
