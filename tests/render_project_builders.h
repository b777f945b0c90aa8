/*
 * Builds VideoProject records for the render tests with fixed defaults, so a test states only the
 * values it checks. The with_ helpers take a Clip by value and return the changed copy, which lets
 * them nest around clip(), as in with_overlays(with_transition(clip("a", 1, 2), 0.5), {...}).
 * Every project runs at 30 fps at the given size, and every asset claims both video and audio.
 */
#pragma once
// Small builders for projects in the render tests: every record with the
// page's neutral defaults, and only the values a test cares about given.

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "project/project.h"

namespace tavelmoor::testing {

// path is copied into fileName before it is moved into originalPath. The other order would leave
// fileName with a moved-from string.
inline MediaAsset asset(std::string id, std::string path) {
    MediaAsset a;
    a.id = std::move(id);
    a.fileName = path;
    a.originalPath = std::move(path);
    a.hasVideo = true;
    a.hasAudio = true;
    return a;
}

// The id comes from the asset id alone. Several clips of one asset, such as back_to_back builds,
// share an id like "clip-a".
inline Clip clip(std::string asset_id, double track_start, double track_end, double source_in, double source_out) {
    Clip c;
    c.id = "clip-" + asset_id;
    c.assetId = std::move(asset_id);
    c.trackStart = track_start;
    c.trackEnd = track_end;
    c.sourceIn = source_in;
    c.sourceOut = source_out;
    return c;
}

// A clip that plays its asset from 0 for as long as it lies on the track.
inline Clip clip(std::string asset_id, double track_start, double track_end) {
    // E.g. clip("a", 2, 5) plays source 0 to 3.
    return clip(std::move(asset_id), track_start, track_end, 0, track_end - track_start);
}

inline Clip with_transition(Clip c, double seconds) {
    c.transitionIn = Transition{"crossfade", seconds};
    return c;
}

inline Clip with_volume(Clip c, double volume) {
    c.volume = volume;
    return c;
}

// Offsets count from the clip's start: an overlay from 0 to 3 on a clip at 2 to 5 is enabled from
// 2 to 5 of the timeline. The text is centred, 48 and white, with 0.3 s fades.
inline TextOverlay overlay(std::string id, std::string text, double start_offset, double end_offset) {
    TextOverlay o;
    o.id = std::move(id);
    o.text = std::move(text);
    o.x = 0.5;
    o.y = 0.5;
    o.fontFamily = "Inter";
    o.fontSize = 48;
    o.color = "#ffffff";
    o.startOffset = start_offset;
    o.endOffset = end_offset;
    o.fadeInSeconds = 0.3;
    o.fadeOutSeconds = 0.3;
    return o;
}

inline Clip with_overlays(Clip c, std::vector<TextOverlay> overlays) {
    c.textOverlays = std::move(overlays);
    return c;
}

// The id, which is also the name, joins type and index, e.g. "video-0".
inline Track track(std::string type, std::uint32_t index, std::vector<Clip> clips, bool muted = false) {
    Track t;
    t.id = type + "-" + std::to_string(index);
    t.type = std::move(type);
    t.index = index;
    t.name = t.id;
    t.muted = muted;
    t.clips = std::move(clips);
    return t;
}

inline Track video_track(std::uint32_t index, std::vector<Clip> clips) { return track("video", index, std::move(clips)); }
inline Track audio_track(std::uint32_t index, std::vector<Clip> clips, bool muted = false) {
    return track("audio", index, std::move(clips), muted);
}

inline VideoProject project(std::uint32_t width, std::uint32_t height, std::vector<MediaAsset> assets,
                            std::vector<Track> tracks) {
    VideoProject p;
    p.schemaVersion = "1.0.0";
    p.id = "project";
    p.name = "Test";
    p.fps = 30;
    p.resolution = {width, height};
    p.mediaAssets = std::move(assets);
    p.tracks = std::move(tracks);
    p.exportSettings = {"h264", "high", "export.mp4"};
    return p;
}

}  // namespace tavelmoor::testing
