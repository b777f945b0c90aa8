#pragma once
// The media probe: runs ffprobe (beside the program) with JSON output on one
// file and reads its duration, the frame size of its last video stream and
// whether it holds video and audio.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"

namespace tavelmoor {

struct ProbeResult {
    std::string fileName;
    double durationSeconds = 0;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    bool hasVideo = false;
    bool hasAudio = false;
};

// Runs ffprobe on path (passed as one argument, unchanged) and builds the
// result, or fails with the user's error text.
std::expected<ProbeResult, std::string> probe_media(std::string_view path);

// The fields of ffprobe's parsed output; never fails.
ProbeResult read_probe_output(const json::Value& document, std::string_view path);

// {"fileName":…,"durationSeconds":…,"width":…,"height":…,"hasVideo":…,"hasAudio":…}
std::string serialize_probe_result(const ProbeResult& result);

}  // namespace tavelmoor
