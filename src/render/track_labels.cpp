/*
 * Formats the track's position once at construction; each call to next raises the counter first,
 * giving labels such as t2_clip_1, then t2_gap_2.
 */
#include "render/track_labels.h"

#include "render/filter_template.h"
#include "render/number_format.h"

namespace tavelmoor {

TrackLabels::TrackLabels(std::string_view label_template, std::size_t position)
    : template_(label_template), position_(format_count(position)) {}

std::string TrackLabels::next(std::string_view kind) {
    ++counter_;
    return fill_template(template_, {position_, kind, format_count(counter_)});
}

}  // namespace tavelmoor
