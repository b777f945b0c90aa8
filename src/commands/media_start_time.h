#pragma once
// Where a media file's own timestamps begin, as ffprobe reads the file's
// start time: a clip list counts its in-points from there, while "-ss"
// counts from the start of the file. Transport streams often begin far from 0.

#include <optional>
#include <string>

namespace tavelmoor {

// 0 for a file that names no start time; nothing when ffprobe cannot read
// the file or answers with something other than a time.
std::optional<double> probe_start_time(const std::string& path);

}  // namespace tavelmoor
