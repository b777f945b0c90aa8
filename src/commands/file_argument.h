#pragma once
// A file path as a command-line argument of ffprobe or ffmpeg: always the
// file itself, never an option ("-..."), standard input or output ("-") or a
// protocol ("tee:", "pipe:", ...), render/file_url.h.

#include <expected>
#include <string>
#include <string_view>

#include "render/file_url.h"

#include "json/value.h"

namespace tavelmoor {

inline std::string as_file_argument(std::string_view path) { return plain_file_url(path); }

// A program argument ends at its first NUL byte, so a path holding one would
// name another file than the one the page passed. `what` names the path in
// the error text ("path", "output path").
inline std::expected<void, std::string> check_path_argument(std::string_view path, std::string_view what) {
    if (path.find('\0') == std::string_view::npos) return {};
    std::string text = "invalid ";
    text.append(what).append(" ").append(json::quote(path)).append(": it contains a NUL character");
    return std::unexpected(std::move(text));
}

}  // namespace tavelmoor
