#pragma once
// What every stage of the graph shares: the project's total length, the FFmpeg
// input list with the index of each asset, and the tracks and clips in the
// order in which the chains are built.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "project/project.h"
#include "render/concat_list.h"

namespace tavelmoor {

// The largest trackEnd of all clips of all tracks, and at least 0.1.
double project_total(const VideoProject& project);

// The assetId of every clip of every track, whatever the track's type.
std::unordered_set<std::string> collect_used_asset_ids(const VideoProject& project);

// The media assets in project order whose id some clip uses.
std::vector<const MediaAsset*> collect_used_assets(const VideoProject& project,
                                                   const std::unordered_set<std::string>& used_ids);

// Where a file's own timestamps begin (FFmpeg's start time of the file), from
// which the in-points of a clip list count; nothing when it cannot be learnt.
using FileStartTime = std::function<std::optional<double>(const std::string& path)>;

// A clip list that FFmpeg reads as an input; written into the export's folder
// with the overlay texts.
struct ListFile {
    std::string path;
    std::string text;
};

// The FFmpeg inputs, numbered in the order the chains take them. A clip
// alone is one input seeked to its piece of its file ("-ss" and "-t" before
// its "-i"), so that it decodes only its own frames. Clips that follow each
// other from one file share one input, a clip list that plays their pieces
// in turn, so that one decoder serves them all: FFmpeg opens every input's
// decoder at the start and keeps it to the end.
struct InputList {
    std::vector<std::string> arguments;
    std::unordered_map<std::string, std::string> path_of;
    std::optional<std::string> fallback_path;
    std::size_t count = 0;
    std::filesystem::path list_folder;
    FileStartTime start_time;
    std::unordered_map<std::string, std::optional<double>> known_start_times;
    std::vector<ListFile> list_files;

    // The file that plays an asset; an id that names no asset plays the
    // first used asset, as the first input did when inputs were per asset.
    const std::string* path_for(const std::string& asset_id) const;

    // Appends an input reading `length` seconds of `path` from `seek`;
    // returns its index.
    std::size_t add(const std::string& path, double seek, double length);

    // Where the timestamps of `path` begin, when its clips can share a clip
    // list; nothing when they cannot (no way to learn it, or a path that no
    // list can hold).
    std::optional<double> list_start(const std::string& path);

    // Appends an input playing `pieces` of `path` in turn; returns its index.
    std::size_t add_list(const std::string& path, const std::vector<ConcatPiece>& pieces);
};

// Without a list folder and a start-time source, every clip is an input of its own.
InputList make_input_list(const std::vector<const MediaAsset*>& used_assets, std::filesystem::path list_folder = {},
                          FileStartTime start_time = {});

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
