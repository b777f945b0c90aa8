#pragma once
// How far before a clip FFmpeg must start reading its file so that no
// picture of the clip is lost. MP4 and its kin, Matroska and WebM index their
// key frames, and a seek there starts decoding at the key frame before the
// time; in a transport or program stream (and any other container without
// such an index) a seek lands near its time instead, and the pictures up to
// the next key frame could not be decoded. Such a file is read from a little
// earlier and cut by its timestamps.

#include <string>
#include <string_view>

namespace tavelmoor {

// Longer than the distance between key frames of every ordinary stream
// (broadcast and camera streams keep it within about a second).
inline constexpr double unindexed_seek_preroll_seconds = 2.5;

// From ffprobe's format_name line: 0 for a container that seeks to the key
// frame before a time, else the preroll.
double read_seek_preroll(std::string_view ffprobe_output);

// Runs ffprobe on the file; 0 when it cannot read it (the export then fails
// on the file itself, with FFmpeg's own words).
double probe_seek_preroll(const std::string& path);

}  // namespace tavelmoor
