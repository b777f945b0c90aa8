#pragma once
// The project document as the page sends it for an export. Plain values that
// own their texts and lists; fields stand in declaration order, which is also
// the element order of a record written as a JSON array.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavelmoor {

struct Resolution {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct MediaAsset {
    std::string id;
    std::string fileName;
    std::optional<std::string> originalPath;
    double durationSeconds = 0;
    bool hasVideo = false;
    bool hasAudio = false;
};

struct ColorCorrection {
    double brightness = 0;
    double contrast = 0;
    double saturation = 0;
    double exposure = 0;
    double whiteBalanceKelvinShift = 0;
    std::optional<std::string> lutFileName;
};

struct Transition {
    std::string type;
    double durationSeconds = 0;
};

struct TextOverlay {
    std::string id;
    std::string text;
    double x = 0;
    double y = 0;
    std::string fontFamily;
    std::uint32_t fontSize = 0;
    std::string color;
    double startOffset = 0;
    double endOffset = 0;
    double fadeInSeconds = 0;
    double fadeOutSeconds = 0;
};

struct Clip {
    std::string id;
    std::string assetId;
    double trackStart = 0;
    double trackEnd = 0;
    double sourceIn = 0;
    double sourceOut = 0;
    double volume = 1;
    ColorCorrection colorCorrection;
    std::optional<Transition> transitionIn;
    std::vector<TextOverlay> textOverlays;
};

struct Track {
    std::string id;
    std::string type;
    std::uint32_t index = 0;
    std::string name;
    bool muted = false;
    bool locked = false;
    std::vector<Clip> clips;
};

struct ExportSettings {
    std::string codec;
    std::string qualityPreset;
    std::string fileName;
};

struct VideoProject {
    std::string schemaVersion;
    std::string id;
    std::string name;
    double fps = 0;
    Resolution resolution;
    std::vector<MediaAsset> mediaAssets;
    std::vector<Track> tracks;
    ExportSettings exportSettings;
};

}  // namespace tavelmoor
