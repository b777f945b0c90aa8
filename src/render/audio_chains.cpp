#include "render/audio_chains.h"

#include <algorithm>
#include <optional>

#include "render/filter_template.h"
#include "render/number_format.h"
#include "render/track_labels.h"

namespace tavelmoor {

namespace {

// Gaps and tails at or below this length get no silence; silences last at
// least this long.
constexpr double gap_threshold_seconds = 0.01;

std::string silence(double duration, const std::string& label) {
    return fill_template(silence_source_template, {format_number(duration), label});
}

// Clips that overlap play one after the other, so a track's sound can run
// past the project's end; every join is cut there.
std::string join(const std::string& first, const std::string& second, double total, const std::string& label) {
    return fill_template(audio_join_template, {first, second, format_number(total), label});
}

}  // namespace

std::string append_audio_track_chain(std::vector<std::string>& filters, const Track& track, std::size_t position,
                                     double total, const InputList& inputs) {
    TrackLabels labels(audio_track_label_template, position);
    if (track.clips.empty()) {
        std::string empty = labels.next("silence");
        filters.push_back(silence(std::max(total, gap_threshold_seconds), empty));
        return empty;
    }

    std::optional<std::string> chain;
    double previous_end = 0;
    for (const Clip* clip : clips_by_track_start(track)) {
        std::string clip_label = labels.next("clip");
        filters.push_back(fill_template(audio_clip_chain_template,
                                        {format_count(inputs.index_for(clip->assetId)), format_number(clip->sourceIn),
                                         format_number(clip->sourceOut), format_number(clip->volume), clip_label}));
        const double gap_seconds = chain ? clip->trackStart - previous_end : clip->trackStart;
        if (gap_seconds > gap_threshold_seconds) {
            std::string gap = labels.next("silence");
            filters.push_back(silence(std::max(gap_seconds, gap_threshold_seconds), gap));
            if (chain) {
                std::string before_gap = labels.next("concat");
                filters.push_back(join(*chain, gap, total, before_gap));
                chain = std::move(before_gap);
            } else {
                chain = std::move(gap);
            }
            std::string joined = labels.next("concat");
            filters.push_back(join(*chain, clip_label, total, joined));
            chain = std::move(joined);
        } else if (chain) {
            // Overlapping clips play one after the other.
            std::string joined = labels.next("concat");
            filters.push_back(join(*chain, clip_label, total, joined));
            chain = std::move(joined);
        } else {
            chain = std::move(clip_label);
        }
        previous_end = clip->trackEnd;
    }

    if (total - gap_threshold_seconds > previous_end) {
        std::string tail = labels.next("tailsilence");
        filters.push_back(silence(std::max(total - previous_end, gap_threshold_seconds), tail));
        std::string final_label = labels.next("final");
        filters.push_back(join(*chain, tail, total, final_label));
        return final_label;
    }
    return *chain;
}

std::string bracket_labels(const std::vector<std::string>& labels) {
    std::string out;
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
    if (audio_outputs.size() == 1) return audio_outputs.front();
    const std::string label(mix_master_label);
    filters.push_back(fill_template(
        mix_template, {bracket_labels(audio_outputs), format_count(audio_outputs.size()), label}));
    return label;
}

}  // namespace tavelmoor
