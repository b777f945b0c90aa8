#pragma once
// What every stage of the graph shares: the project's total length, the FFmpeg
// input list with the index of each asset, and the tracks and clips in the
// order in which the chains are built.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "project/project.h"

namespace tavelmoor {

// The largest trackEnd of all clips of all tracks, and at least 0.1.
double project_total(const VideoProject& project);

// The assetId of every clip of every track, whatever the track's type.
std::unordered_set<std::string> collect_used_asset_ids(const VideoProject& project);

// The media assets in project order whose id some clip uses.
std::vector<const MediaAsset*> collect_used_assets(const VideoProject& project,
                                                   const std::unordered_set<std::string>& used_ids);

// How much earlier than a clip its input must be seeked so that no frame of
// the clip is lost: a transport or program stream has no index, and a seek
// there lands near its time rather than on the key frame before it, so the
// pictures up to the next key frame could not be decoded. 0 for a file whose
// seek is exact.
using SeekPreroll = std::function<double(const std::string& path)>;

// An input of one clip, and how far before the clip's start it begins (a
// little, always, graph_inputs.cpp).
struct SeekedInput {
    std::size_t index = 0;
    double preroll = 0;
};

// The FFmpeg inputs, numbered in the order the chains take them. Every clip
// is one input seeked to its piece of its file ("-ss" and "-t" before its
// "-i"), so that it decodes only its own frames.
struct InputList {
    std::vector<std::string> arguments;
    std::unordered_map<std::string, std::string> path_of;
    std::optional<std::string> fallback_path;
    std::size_t count = 0;
    SeekPreroll preroll_of;
    std::unordered_map<std::string, double> known_prerolls;

    // The file that plays an asset; an id that names no asset plays the
    // first used asset, as the first input did when inputs were per asset.
    const std::string* path_for(const std::string& asset_id) const;

    // Appends an input reading `length` seconds of `path` from `seek`, or
    // from as far before it as the file's seek needs; only its picture
    // (`picture`) or only its sound is read.
    SeekedInput add(const std::string& path, double seek, double length, bool picture);
};

InputList make_input_list(const std::vector<const MediaAsset*>& used_assets, SeekPreroll preroll_of = {});

// Tracks of type exactly "video", muted or not, stably sorted by index.
std::vector<const Track*> collect_video_tracks(const VideoProject& project);

// Tracks of type exactly "audio" that are not muted, stably sorted by index.
std::vector<const Track*> collect_audio_tracks(const VideoProject& project);

// A track's clips stably sorted by trackStart; the track is left as stored.
std::vector<const Clip*> clips_by_track_start(const Track& track);

// The same, without the clips that no file can play (there is no used asset
// at all to stand in for theirs).
std::vector<const Clip*> playable_clips(const Track& track, const InputList& inputs);

// The file that FFmpeg reads for an asset: its original path, else its file name.
std::string asset_file_path(const MediaAsset& asset);

}  // namespace tavelmoor
