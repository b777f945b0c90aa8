#pragma once
// A file path as a command-line argument of ffprobe or ffmpeg. Both tools
// take any argument that starts with "-" as an option, so such a path gets
// "./" in front: the same file, never an option. Every other path stays as
// it is.

#include <string>
#include <string_view>

namespace tavelmoor {

inline std::string as_file_argument(std::string_view path) {
    if (path.starts_with('-')) return "./" + std::string(path);
    return std::string(path);
}

}  // namespace tavelmoor
