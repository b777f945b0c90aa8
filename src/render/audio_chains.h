#pragma once
// One chain of audio filters per audio track, with stereo silence before,
// between and after its clips, and the mix of the tracks into one pad.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/project.h"
#include "render/graph_inputs.h"
#include "render/timeline_window.h"

namespace tavelmoor {

// Its input is already seeked to the clip's piece. Every clip is brought to
// the silences' format before it joins the track (a join takes the format of
// its first input), its sound keeps the time the seek gives it (a file whose
// first sample lies after the piece's start begins with silence, so it stays
// in sync with its picture), and it lasts exactly its number of samples:
// where the file's sound runs out first, silence follows. The samples are
// then timed anew by their count: the silence of a piece that holds no sound
// at all has no time of its own, and the sound encoder would drop it.
inline constexpr std::string_view audio_clip_chain_template =
    "[{}:a]aformat=sample_rates=48000:channel_layouts=stereo,aresample=async=1:first_pts=0,volume={},apad,"
    "atrim=end_sample={},asetpts=N/SR/TB[{}]";
// The same for an input seeked earlier than the clip: only the sound from the
// clip's own start on passes (the value is given in seconds and in samples).
inline constexpr std::string_view audio_clip_preroll_chain_template =
    "[{}:a]atrim=start={},aformat=sample_rates=48000:channel_layouts=stereo,aresample=async=1:first_pts={},"
    "volume={},apad,atrim=end_sample={},asetpts=N/SR/TB[{}]";
inline constexpr std::string_view silence_source_template =
    "anullsrc=channel_layout=stereo:sample_rate=48000,atrim=end_sample={}[{}]";
inline constexpr std::string_view audio_join_template = "[{}][{}]concat=n=2:v=0:a=1[{}]";
inline constexpr std::string_view bracket_label_template = "[{}]";
inline constexpr std::string_view mix_template = "{}amix=inputs={}:duration=longest:normalize=0[{}]";
inline constexpr std::string_view silence_master_label = "silence_master";
inline constexpr std::string_view mix_master_label = "amix_master";

// Appends the chain of the audio track at `position`; returns its last label.
// With a window, only its stretch of the track, on the window's own times.
std::string append_audio_track_chain(std::vector<std::string>& filters, const Track& track, std::size_t position,
                                     double total, InputList& inputs,
                                     std::optional<TimelineWindow> window = std::nullopt);

// "[a][b]..." from the labels, in their order.
std::string bracket_labels(const std::vector<std::string>& labels);

// Appends what turns the tracks' outputs into one pad (silence without
// tracks, nothing for one track, a mix for more); returns that pad's label.
std::string append_audio_mix(std::vector<std::string>& filters, const std::vector<std::string>& audio_outputs,
                             double total);

}  // namespace tavelmoor
