#include "render/graph_inputs.h"

#include <algorithm>

namespace tavelmoor {

namespace {

constexpr double minimum_total_seconds = 0.1;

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

std::size_t InputList::index_for(const std::string& asset_id) const {
    const auto found = index_of.find(asset_id);
    return found == index_of.end() ? 0 : found->second;
}

InputList make_input_list(const std::vector<const MediaAsset*>& used_assets) {
    InputList list;
    list.arguments.reserve(used_assets.size() * 2);
    for (std::size_t index = 0; index < used_assets.size(); ++index) {
        const MediaAsset& asset = *used_assets[index];
        list.arguments.push_back("-i");
        list.arguments.push_back(asset.originalPath.value_or(asset.fileName));
        // Of two used assets with the same id, the later one's index counts.
        list.index_of.insert_or_assign(asset.id, index);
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

}  // namespace tavelmoor
