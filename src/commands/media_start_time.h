#pragma once
// Where a media file's own timestamps begin, for a clip list: its in-points
// count in the file's timestamps, while "-ss" counts from the file's start.
// Only files whose container indexes its key frames (MP4 and its kin,
// Matroska and WebM) are read through a list: in a transport or program
// stream, or an Ogg file, a seek lands near its time rather than on the key
// frame before it, and FFmpeg's list reader, unlike its "-ss", does not
// make up for that, so the first pictures and sounds of a piece would be
// lost.

#include <optional>
#include <string>
#include <string_view>

namespace tavelmoor {

// From ffprobe's format_name and start_time lines: the start time (0 when
// the file names none), or nothing for another container or an answer that
// is not a time.
std::optional<double> read_list_start(std::string_view ffprobe_output);

// Runs ffprobe on the file; nothing when it cannot read it.
std::optional<double> probe_list_start(const std::string& path);

}  // namespace tavelmoor
