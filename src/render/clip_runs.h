#pragma once
// Clips that follow each other on a track without a gap or a fade between
// them, from the same file and treated alike, form a run: one input can play
// their pieces in turn through one chain of filters, so that neither the
// decoders nor the filters of an export grow with its number of clips.

#include <cstdint>
#include <span>
#include <vector>

#include "project/project.h"
#include "render/concat_list.h"
#include "render/graph_inputs.h"
#include "render/track_plan.h"

namespace tavelmoor {

// Whether two clips may share one chain: the same colour correction for a
// picture, the same volume for a sound.
using SameTreatment = bool (*)(const Clip&, const Clip&);

// The planned clips of a track cut into runs, in their order; a clip that
// fits no neighbour is a run of its own.
std::vector<std::span<const ClipSpan>> group_runs(const std::vector<ClipSpan>& plan, const InputList& inputs,
                                                  SameTreatment same_treatment);

// A run as one span: from its first clip's start, with that clip's gap and
// fade before it, to its last clip's end.
ClipSpan run_span(std::span<const ClipSpan> run);

// The pieces of the file that a run plays, each lasting from its clip's
// start on the grid to the next clip's, so that every clip of the run begins
// at its own grid position; `file_start` is where the file's timestamps
// begin. Pieces that continue each other in the file become one, which
// spares the reader a new start (and a new decode from the key frame before).
std::vector<ConcatPiece> run_pieces(std::span<const ClipSpan> run, double file_start, std::int64_t per_second);

}  // namespace tavelmoor
