/*
 * Builds filter-graph texts for audio: each track becomes one serial chain of clip pieces and
 * silences, joined two at a time with concat, and the track outputs are then mixed into a single
 * pad. All lengths are counted in samples on the grid of audio_samples_per_second, so gaps, clips
 * and the tail add up exactly. Filters are appended to the caller's list in the order they are
 * created. Each clip also adds its own seeked input to the caller's InputList, and the clip chain
 * names that input by its index.
 */
#include "render/audio_chains.h"

#include <algorithm>
#include <optional>

#include "render/filter_template.h"
#include "render/number_format.h"
#include "render/track_labels.h"
#include "render/track_plan.h"

namespace tavelmoor {

namespace {

// A track without clips lasts the project's length, and at least this long.
constexpr double shortest_silence_seconds = 0.01;

std::string samples_text(std::int64_t samples) { return format_count(static_cast<std::uint64_t>(samples)); }

std::string silence_samples(std::int64_t samples, const std::string& label) {
    return fill_template(silence_source_template, {samples_text(samples), label});
}

// A negative duration gives a count of zero samples rather than a negative one.
std::string silence(double duration, const std::string& label) {
    return silence_samples(std::max<std::int64_t>(grid_position(duration, audio_samples_per_second), 0), label);
}

std::string join(const std::string& first, const std::string& second, const std::string& label) {
    return fill_template(audio_join_template, {first, second, label});
}

std::string clip_chain(const ClipSpan& span, SeekedInput input, const std::string& label) {
    const std::string volume = format_number(span.clip->volume);
    const std::string samples = samples_text(span.length);
    if (input.preroll > 0)
        return fill_template(audio_clip_preroll_chain_template,
                             {format_count(input.index), format_number(input.preroll),
                              samples_text(grid_position(input.preroll, audio_samples_per_second)), volume, samples,
                              label});
    return fill_template(audio_clip_chain_template, {format_count(input.index), volume, samples, label});
}

}  // namespace

std::string append_audio_track_chain(std::vector<std::string>& filters, const Track& track, std::size_t position,
                                     double total, InputList& inputs, std::optional<TimelineWindow> window) {
    TrackLabels labels(audio_track_label_template, position);
    // Clips are planned on the sample grid and then cut to the window, if there is one, so every
    // later length is a count of samples.
    const std::vector<ClipSpan> plan =
        windowed(plan_track(playable_clips(track, inputs), audio_samples_per_second, false), window,
                 audio_samples_per_second);
    // Even an empty track yields one output, a silence of the project's length, and at least 0.01
    // s, so the pad is never empty.
    if (plan.empty()) {
        std::string empty = labels.next("silence");
        filters.push_back(silence(std::max(total, shortest_silence_seconds), empty));
        return empty;
    }

    // Holds the label of everything joined so far; it stays empty until the first gap or clip.
    std::optional<std::string> chain;
    // Joins a clip's chain to the track's chain.
    const auto attach = [&](const ClipSpan& span, std::string clip_label) {
        // before is the silence between the previous clip's end, or the track's start, and this
        // clip. A first clip starting 2 s in first gets a gap, then the gap and the clip are
        // joined; a clip that touches the previous one has before 0 and is joined straight on.
        if (span.before > 0) {
            std::string gap = labels.next("silence");
            filters.push_back(silence_samples(span.before, gap));
            if (chain) {
                std::string before_gap = labels.next("concat");
                filters.push_back(join(*chain, gap, before_gap));
                chain = std::move(before_gap);
            } else {
                chain = std::move(gap);
            }
            std::string joined = labels.next("concat");
            filters.push_back(join(*chain, clip_label, joined));
            chain = std::move(joined);
        } else if (chain) {
            std::string joined = labels.next("concat");
            filters.push_back(join(*chain, clip_label, joined));
            chain = std::move(joined);
        } else {
            chain = std::move(clip_label);
        }
    };

    for (const ClipSpan& span : plan) {
        const std::string& path = *inputs.path_for(span.clip->assetId);
        // Each clip gets its own input, seeked to its source piece; the returned index and preroll
        // choose and fill the clip chain.
        const SeekedInput input = inputs.add(path, span.source_in, span.source_length, false);
        std::string clip_label = labels.next("clip");
        filters.push_back(clip_chain(span, input, clip_label));
        attach(span, std::move(clip_label));
    }

    // A track that ends before the project does gets a tail of silence; for a total of 10 s and a
    // plan ending at 8 s, the tail is 2 s worth of samples.
    const std::int64_t total_samples = grid_position(total, audio_samples_per_second);
    const std::int64_t end = plan_end(plan);
    if (total_samples > end) {
        std::string tail = labels.next("tailsilence");
        filters.push_back(silence_samples(total_samples - end, tail));
        std::string final_label = labels.next("final");
        filters.push_back(join(*chain, tail, final_label));
        return final_label;
    }
    // When the clips reach or pass the total, the chain is returned as it is, without any trim.
    return *chain;
}

std::string bracket_labels(const std::vector<std::string>& labels) {
    std::string out;
    // For example, {"a","b"} gives "[a][b]".
    for (const std::string& label : labels) out += fill_template(bracket_label_template, {label});
    return out;
}

std::string append_audio_mix(std::vector<std::string>& filters, const std::vector<std::string>& audio_outputs,
                             double total) {
    if (audio_outputs.empty()) {
        const std::string label(silence_master_label);
        filters.push_back(silence(total, label));
        return label;
    }
    // A single track needs no mix, so its own label is the output pad.
    if (audio_outputs.size() == 1) return audio_outputs.front();
    const std::string label(mix_master_label);
    // normalize=0 keeps each track's level instead of scaling the inputs down by their count;
    // duration=longest makes the mix last as long as the longest track.
    filters.push_back(fill_template(
        mix_template, {bracket_labels(audio_outputs), format_count(audio_outputs.size()), label}));
    return label;
}

}  // namespace tavelmoor
