#pragma once
// Small project documents for the reader's tests, written without
// whitespace as the page writes them, and a marker for where an error is
// expected to be placed.

#include <string>
#include <string_view>

namespace tavelmoor::testing {

inline const std::string color_json =
    R"({"brightness":0.1,"contrast":-0.2,"saturation":0.3,"exposure":0.4,"whiteBalanceKelvinShift":-500,"lutFileName":null})";
inline const std::string overlay_json =
    R"({"id":"o1","text":"Hi \"there\"","x":0.5,"y":0.9,"fontFamily":"Inter","fontSize":48,"color":"#ffffff","startOffset":0.25,"endOffset":2,"fadeInSeconds":0.5,"fadeOutSeconds":0.75})";
inline const std::string clip_json =
    R"({"id":"c1","assetId":"a1","trackStart":1.5,"trackEnd":4,"sourceIn":0,"sourceOut":2.5,"volume":0.8,"colorCorrection":)" +
    color_json + R"(,"transitionIn":{"type":"crossfade","durationSeconds":0.5},"textOverlays":[)" + overlay_json + "]}";
inline const std::string project_json =
    R"({"schemaVersion":"1.0","id":"p1","name":"Demo","fps":30,"resolution":{"width":1920,"height":1080},)"
    R"("mediaAssets":[{"id":"a1","fileName":"clip.mp4","originalPath":"/media/clip.mp4","durationSeconds":12.5,"hasVideo":true,"hasAudio":false,"width":1920,"height":1080}],)"
    R"("tracks":[{"id":"t1","type":"video","index":0,"name":"Video 1","muted":false,"locked":false,"clips":[)" +
    clip_json + R"(]},{"id":"t2","type":"audio","index":0,"name":"Audio 1","muted":true,"locked":false,"clips":[]}],)"
    R"("exportSettings":{"codec":"h264","qualityPreset":"high","fileName":"export.mp4"},)"
    R"("createdAt":"2026-01-01T00:00:00.000Z","updatedAt":"2026-01-01T00:00:00.000Z"})";

// `text` with the first `from` replaced by `to`.
inline std::string with(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A test document may hold one "§" right after the byte at which its error
// is expected; `expected_place` removes it and gives " at line L column C".
inline constexpr std::string_view place_marker = "\xC2\xA7";

struct Marked {
    std::string text;
    std::string place;  // empty without a marker
};

inline Marked unmark(std::string text) {
    const std::size_t at = text.find(place_marker);
    if (at == std::string::npos) return {text, ""};
    text.erase(at, place_marker.size());
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') ++line, line_start = i + 1;
    }
    return {text, " at line " + std::to_string(line) + " column " + std::to_string(at - line_start)};
}

}  // namespace tavelmoor::testing
