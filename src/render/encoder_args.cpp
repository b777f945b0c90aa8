#include "render/encoder_args.h"

namespace tavelmoor {

namespace {

// Every preset encodes at the same speed; only the constant rate factor
// changes. "high" has no entry of its own: it is the default.
std::string_view constant_rate_factor(std::string_view quality_preset) {
    if (quality_preset == "low") return "28";
    if (quality_preset == "medium") return "23";
    if (quality_preset == "source") return "16";
    return "20";
}

}  // namespace

std::vector<std::string> encoder_args(std::string_view quality_preset, std::string_view codec) {
    const std::string_view video_encoder = codec == "h265" ? "libx265" : "libx264";
    return {"-c:v", std::string(video_encoder), "-preset", "medium",
            "-crf", std::string(constant_rate_factor(quality_preset)),
            "-c:a", "aac", "-b:a", "192k"};
}

}  // namespace tavelmoor
