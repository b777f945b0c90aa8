/*
 * Builds one video track's filter chain. The track's clips are planned on the 30 fps grid and cut
 * to the optional window. Each clip gets an input seeked to its source span, and a chain that fits
 * it to the frame, colour-corrects it when needed and holds it for its planned frame count. The
 * clip chains are then joined in order through transparent gaps, crossfades or plain joins. A
 * transparent tail pads the track to context.total, and the returned label is the track's last
 * pad.
 */
#include "render/video_chains.h"

#include <algorithm>
#include <optional>

#include "render/filter_template.h"
#include "render/number_format.h"
#include "render/track_labels.h"
#include "render/track_plan.h"

namespace tavelmoor {

namespace {

// A track without clips lasts the project's length, and at least this long.
constexpr double shortest_source_seconds = 0.01;

constexpr double neutral_temperature_kelvin = 6500;
constexpr double lowest_temperature_kelvin = 1000;
constexpr double highest_temperature_kelvin = 40000;

double frames_to_seconds(std::int64_t frames) {
    return static_cast<double>(frames) / static_cast<double>(video_frames_per_second);
}

std::string clip_chain(const ClipSpan& span, SeekedInput input, const VideoChainContext& context,
                       const std::string& label) {
    const ColorCorrection& color = span.clip->colorCorrection;
    // The temperature is 6500 K shifted by the clip's white-balance value and kept within
    // 1000–40000 K; a shift of −2000 gives 4500 K.
    const double temperature = std::clamp(neutral_temperature_kelvin + color.whiteBalanceKelvinShift,
                                          lowest_temperature_kelvin, highest_temperature_kelvin);
    // Exposure adds half its value to brightness: brightness 0.1 with exposure 0.4 gives 0.3.
    // Contrast and saturation are stored as offsets from 1.
    const double brightness = color.brightness + 0.5 * color.exposure;
    const double contrast = color.contrast + 1;
    const double saturation = color.saturation + 1;
    const std::string width = format_count(context.frame.width);
    const std::string height = format_count(context.frame.height);
    std::string chain =
        fill_template(video_clip_input_template,
                      {format_count(input.index), format_number(input.preroll + picture_time_tolerance_seconds)});
    chain += fill_template(video_clip_fit_template, {width, height});
    // The colour filter is added only when some value differs from neutral, so an uncorrected
    // clip's chain has none.
    if (brightness != 0 || contrast != 1 || saturation != 1 || temperature != neutral_temperature_kelvin)
        chain += fill_template(video_clip_color_template, {format_number(brightness), format_number(contrast),
                                                           format_number(saturation), format_number(temperature)});
    // The clip's stream is held or padded to exactly span.length frames, so every later join and
    // fade offset lands on the grid.
    chain += fill_template(video_clip_hold_template,
                           {width, height, format_count(static_cast<std::uint64_t>(span.length)), label});
    return chain;
}

std::string transparent_source(const VideoChainContext& context, double duration, const std::string& label) {
    // The duration is never below 0.01 s, so even a zero-length total still yields a stream.
    return fill_template(transparent_source_template,
                         {format_count(context.frame.width), format_count(context.frame.height),
                          format_number(std::max(duration, shortest_source_seconds)), label});
}

std::string join(const std::string& first, const std::string& second, const std::string& label) {
    return fill_template(video_join_template, {first, second, label});
}

}  // namespace

std::string append_video_track_chain(std::vector<std::string>& filters, const Track& track,
                                     std::size_t position, const VideoChainContext& context) {
    TrackLabels labels(video_track_label_template, position);
    const std::vector<ClipSpan> plan =
        windowed(plan_track(playable_clips(track, context.inputs), video_frames_per_second, true), context.window,
                 video_frames_per_second);
    // When no clip shows on the track, or none falls in the window, the track is a transparent
    // stream of the total length.
    if (plan.empty()) {
        std::string empty = labels.next("empty");
        filters.push_back(transparent_source(context, context.total, empty));
        return empty;
    }

    std::optional<std::string> chain;
    // Joins a clip's chain to the track's chain.
    const auto attach = [&](const ClipSpan& span, std::string clip_label) {
        if (!chain) {
            // The first clip of a track never fades in from anything.
            if (span.before > 0) {
                std::string gap = labels.next("gap");
                filters.push_back(transparent_source(context, frames_to_seconds(span.before), gap));
                std::string merged = labels.next("merge");
                filters.push_back(join(gap, clip_label, merged));
                chain = std::move(merged);
            } else {
                chain = std::move(clip_label);
            }
            return;
        }
        // If the previous chain ends at frame 80 and this clip starts at 100 with a 15-frame fade,
        // 35 transparent frames bring the chain to 115, where the fade ends.
        if (span.before > 0) {
            // A gap, or the part of a fade after a gap, which then rises
            // from what lies below.
            std::string gap = labels.next("gap");
            filters.push_back(transparent_source(context, frames_to_seconds(span.before), gap));
            std::string before_gap = labels.next("merge");
            filters.push_back(join(*chain, gap, before_gap));
            chain = std::move(before_gap);
        }
        if (span.fade > 0) {
            // The chain before reaches exactly the fade's end and the clip
            // has a frame for every frame of the fade, so the fade never
            // waits for frames that do not come, and the clip begins at its
            // own start.
            std::string faded = labels.next("xfade");
            // The fade's duration and offset are given in seconds; a 15-frame fade at frame 100
            // becomes 0.5 s starting at 100/30 s.
            filters.push_back(fill_template(video_transition_template,
                                            {*chain, clip_label, format_number(frames_to_seconds(span.fade)),
                                             format_number(frames_to_seconds(span.start)), faded}));
            chain = std::move(faded);
        } else {
            std::string merged = labels.next("merge");
            filters.push_back(join(*chain, clip_label, merged));
            chain = std::move(merged);
        }
    };

    for (const ClipSpan& span : plan) {
        const std::string& path = *context.inputs.path_for(span.clip->assetId);
        // Each clip adds an input of its own, reading only from source_in for source_length
        // seconds.
        const SeekedInput input = context.inputs.add(path, span.source_in, span.source_length, true);
        std::string clip_label = labels.next("clip");
        filters.push_back(clip_chain(span, input, context, clip_label));
        attach(span, std::move(clip_label));
    }

    const std::int64_t total_frames = grid_position(context.total, video_frames_per_second);
    const std::int64_t end = plan_end(plan);
    // If the total is 300 frames and the chain ends at 240, a 2 s transparent tail is added. A
    // chain that already reaches or passes the total is returned as it is.
    if (total_frames > end) {
        std::string tail = labels.next("tailgap");
        filters.push_back(transparent_source(context, frames_to_seconds(total_frames - end), tail));
        std::string final_label = labels.next("final");
        filters.push_back(join(*chain, tail, final_label));
        return final_label;
    }
    return *chain;
}

}  // namespace tavelmoor
