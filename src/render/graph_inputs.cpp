#include "render/graph_inputs.h"

#include <algorithm>

#include "render/file_url.h"
#include "render/filter_template.h"
#include "render/number_format.h"

namespace tavelmoor {

namespace {

constexpr double minimum_total_seconds = 0.1;

// Every input has a decoder of its own, all open at once: FFmpeg starts the
// filter graph only when each input has given a frame. Frame threads per
// decoder would multiply the threads and the frames held by the clip count.
constexpr std::string_view input_decoder_threads = "1";

// FFmpeg builds the whole graph anew when an input's frame size changes in
// the middle of its file, and every filter then starts counting again: the
// clip would get more frames than its length and every later clip would come
// late. The chain's scaler takes the new size by itself (-reinit_filter 0).
//
// The picture on screen at a clip's start is the last one that began before
// it, which a seek to the start itself would drop: a picture input begins this
// much earlier (longer than a frame of any ordinary source), and its chain
// takes from there the picture shown at each frame of the clip.
constexpr double picture_lead_seconds = 0.25;

// FFmpeg seeks every stream of an MP4 to where the picture's key frame before
// the time lies, so a sound input seeked to the clip itself could begin after
// it (in a file whose picture starts later than its sound); a second earlier,
// its chain cuts the sound at the clip's start by its timestamps. Decoding a
// second of sound costs next to nothing.
constexpr double sound_lead_seconds = 1;

// Each input serves one chain, of its picture or of its sound, and its other
// streams are left unread (-an, -vn).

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

SeekedInput InputList::add(const std::string& path, double seek, double length, bool picture) {
    double preroll = 0;
    if (preroll_of && seek > 0) {
        auto known = known_prerolls.find(path);
        if (known == known_prerolls.end()) known = known_prerolls.emplace(path, preroll_of(path)).first;
        preroll = known->second;
    }
    preroll = std::max(preroll, picture ? picture_lead_seconds : sound_lead_seconds);
    preroll = std::clamp(preroll, 0.0, std::max(seek, 0.0));
    for (std::string argument : {std::string("-threads"), std::string(input_decoder_threads),
                                 std::string("-reinit_filter"), std::string("0"), std::string(picture ? "-an" : "-vn")})
        arguments.push_back(std::move(argument));
    // A seek aligns every stream of an MP4 to a key frame of its picture: at
    // 0, a file whose picture begins after its sound would lose the sound
    // before the first picture. A clip from the file's start reads it from
    // there without a seek.
    if (seek - preroll > 0) {
        arguments.emplace_back("-ss");
        arguments.push_back(format_number(seek - preroll));
    }
    for (std::string argument : {std::string("-t"), format_number(length + preroll), std::string("-i"), plain_file_url(path)})
        arguments.push_back(std::move(argument));
    return {count++, preroll};
}

InputList make_input_list(const std::vector<const MediaAsset*>& used_assets, SeekPreroll preroll_of) {
    InputList list;
    list.preroll_of = std::move(preroll_of);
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
