#pragma once
// The counted pad labels of one track's chain: "t{}_{}_{}" for video and
// "a{}_{}_{}" for audio, from the track's position, a kind word and a counter
// that is raised before each label, so a track's labels are numbered 1, 2, 3 ...

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavelmoor {

inline constexpr std::string_view video_track_label_template = "t{}_{}_{}";
inline constexpr std::string_view audio_track_label_template = "a{}_{}_{}";

class TrackLabels {
public:
    TrackLabels(std::string_view label_template, std::size_t position);
    std::string next(std::string_view kind);

private:
    std::string_view template_;
    std::string position_;
    std::uint64_t counter_ = 0;
};

}  // namespace tavelmoor
