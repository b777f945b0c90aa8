#include "render/graph_inputs.h"

#include <algorithm>

#include "render/filter_template.h"
#include "render/number_format.h"

namespace tavelmoor {

namespace {

constexpr double minimum_total_seconds = 0.1;

// Every input has a decoder of its own, all open at once: FFmpeg starts the
// filter graph only when each input has given a frame. Frame threads per
// decoder would multiply the threads and the frames held by the clip count.
constexpr std::string_view input_decoder_threads = "1";

// Beside the overlay texts ("{}.txt"), which a list's name cannot take.
constexpr std::string_view clip_list_file_template = "input_{}.ffconcat";

std::vector<const Track*> tracks_sorted_by_index(const VideoProject& project, std::string_view type,
                                                 bool skip_muted) {
    std::vector<const Track*> tracks;
    for (const Track& track : project.tracks) {
        if (track.type != type || (skip_muted && track.muted)) continue;
        tracks.push_back(&track);
    }
    std::ranges::stable_sort(tracks, {}, [](const Track* track) { return track->index; });
    return tracks;
}

}  // namespace

double project_total(const VideoProject& project) {
    double total = 0;
    for (const Track& track : project.tracks)
        for (const Clip& clip : track.clips) total = std::max(total, clip.trackEnd);
    return std::max(total, minimum_total_seconds);
}

std::unordered_set<std::string> collect_used_asset_ids(const VideoProject& project) {
    std::unordered_set<std::string> ids;
    for (const Track& track : project.tracks)
        for (const Clip& clip : track.clips) ids.insert(clip.assetId);
    return ids;
}

std::vector<const MediaAsset*> collect_used_assets(const VideoProject& project,
                                                   const std::unordered_set<std::string>& used_ids) {
    std::vector<const MediaAsset*> assets;
    for (const MediaAsset& asset : project.mediaAssets)
        if (used_ids.contains(asset.id)) assets.push_back(&asset);
    return assets;
}

const std::string* InputList::path_for(const std::string& asset_id) const {
    const auto found = path_of.find(asset_id);
    if (found != path_of.end()) return &found->second;
    return fallback_path ? &*fallback_path : nullptr;
}

std::size_t InputList::add(const std::string& path, double seek, double length) {
    for (std::string argument : {std::string("-threads"), std::string(input_decoder_threads), std::string("-ss"),
                                 format_number(seek), std::string("-t"), format_number(length), std::string("-i"),
                                 path})
        arguments.push_back(std::move(argument));
    return count++;
}

namespace {

// The list reader takes a relative path from the list's folder, not from
// ours, and reads a path that names a protocol ("name:...") as that
// protocol; an absolute path is always the file itself.
std::optional<std::string> absolute_file_path(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return std::nullopt;
    return absolute.string();
}

// The list reader opens the file anew for every piece, which only a regular
// file allows (a pipe gives its bytes once, and a probe would take them).
bool can_be_read_again(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::optional<double> InputList::list_start(const std::string& path) {
    if (!start_time || list_folder.empty() || !fits_concat_list(path) || !absolute_file_path(path) ||
        !can_be_read_again(path))
        return std::nullopt;
    auto known = known_start_times.find(path);
    if (known == known_start_times.end()) known = known_start_times.emplace(path, start_time(path)).first;
    return known->second;
}

std::size_t InputList::add_list(const std::string& path, const std::vector<ConcatPiece>& pieces) {
    std::string list_path = (list_folder / fill_template(clip_list_file_template, {format_count(count)})).string();
    list_files.push_back({list_path, concat_list_text(absolute_file_path(path).value_or(path), pieces)});
    // The in-points count in the file's own timestamps, and the reader's
    // frames carry the pieces' bounds, which select compares with the frames'
    // times: those times must stay as the reader gives them, not shifted to
    // where the first piece's earliest decoded frame lies.
    for (std::string argument : {std::string("-threads"), std::string(input_decoder_threads),
                                 std::string("-seek_timestamp"), std::string("1"), std::string("-segment_time_metadata"),
                                 std::string("1"), std::string("-f"), std::string("concat"), std::string("-safe"),
                                 std::string("0"), std::string("-i"), std::move(list_path)})
        arguments.push_back(std::move(argument));
    return count++;
}

InputList make_input_list(const std::vector<const MediaAsset*>& used_assets, std::filesystem::path list_folder,
                          FileStartTime start_time) {
    InputList list;
    list.list_folder = std::move(list_folder);
    list.start_time = std::move(start_time);
    for (const MediaAsset* asset : used_assets) {
        std::string path = asset_file_path(*asset);
        if (!list.fallback_path) list.fallback_path = path;
        // Of two used assets with the same id, the later one counts.
        list.path_of.insert_or_assign(asset->id, std::move(path));
    }
    return list;
}

std::vector<const Track*> collect_video_tracks(const VideoProject& project) {
    return tracks_sorted_by_index(project, "video", false);
}

std::vector<const Track*> collect_audio_tracks(const VideoProject& project) {
    return tracks_sorted_by_index(project, "audio", true);
}

std::vector<const Clip*> clips_by_track_start(const Track& track) {
    std::vector<const Clip*> clips;
    clips.reserve(track.clips.size());
    for (const Clip& clip : track.clips) clips.push_back(&clip);
    std::ranges::stable_sort(clips, {}, [](const Clip* clip) { return clip->trackStart; });
    return clips;
}

std::vector<const Clip*> playable_clips(const Track& track, const InputList& inputs) {
    std::vector<const Clip*> clips;
    for (const Clip* clip : clips_by_track_start(track))
        if (inputs.path_for(clip->assetId)) clips.push_back(clip);
    return clips;
}

std::string asset_file_path(const MediaAsset& asset) { return asset.originalPath.value_or(asset.fileName); }

}  // namespace tavelmoor
