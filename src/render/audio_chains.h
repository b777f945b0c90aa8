#pragma once
// One chain of audio filters per audio track, with stereo silence before,
// between and after its clips, and the mix of the tracks into one pad.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "project/project.h"
#include "render/graph_inputs.h"

namespace tavelmoor {

// Its input is already seeked to the clip's piece. Every clip is brought to
// the silences' format before it joins the track (a join takes the format of
// its first input), and lasts exactly its number of samples: where the file's
// sound runs out first, silence follows.
inline constexpr std::string_view audio_clip_chain_template =
    "[{}:a]aformat=sample_rates=48000:channel_layouts=stereo,asetpts=PTS-STARTPTS,volume={},apad,"
    "atrim=end_sample={}[{}]";
// A run of clips read from one clip list: only the sound of each piece passes,
// and it is laid on the list's own times from 0, with silence where a piece
// has less sound than its length and the overlap cut where a piece's first
// packet reaches back before the piece, so that every clip of the run starts
// at its place.
inline constexpr std::string_view audio_run_chain_template =
    "[{}:a]aselect=concatdec_select,aresample=async=1:min_hard_comp=0.001:first_pts=0,"
    "aformat=sample_rates=48000:channel_layouts=stereo,asetpts=PTS-STARTPTS,volume={},apad,"
    "atrim=end_sample={}[{}]";
inline constexpr std::string_view silence_source_template =
    "anullsrc=channel_layout=stereo:sample_rate=48000,atrim=end_sample={}[{}]";
inline constexpr std::string_view audio_join_template = "[{}][{}]concat=n=2:v=0:a=1[{}]";
inline constexpr std::string_view bracket_label_template = "[{}]";
inline constexpr std::string_view mix_template = "{}amix=inputs={}:duration=longest:normalize=0[{}]";
inline constexpr std::string_view silence_master_label = "silence_master";
inline constexpr std::string_view mix_master_label = "amix_master";

// Appends the chain of the audio track at `position`; returns its last label.
std::string append_audio_track_chain(std::vector<std::string>& filters, const Track& track, std::size_t position,
                                     double total, InputList& inputs);

// "[a][b]..." from the labels, in their order.
std::string bracket_labels(const std::vector<std::string>& labels);

// Appends what turns the tracks' outputs into one pad (silence without
// tracks, nothing for one track, a mix for more); returns that pad's label.
std::string append_audio_mix(std::vector<std::string>& filters, const std::vector<std::string>& audio_outputs,
                             double total);

}  // namespace tavelmoor
