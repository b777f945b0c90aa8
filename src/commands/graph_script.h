#pragma once
// How the filter graph reaches FFmpeg. Linux takes one program argument of at
// most 128 KiB, and a project of a few hundred clips has a longer graph, so
// such a graph goes into a file in the job's overlay folder and FFmpeg reads
// it from there (-filter_complex_script). Every other graph stays one
// argument of -filter_complex, as the command line has always been.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavelmoor {

// The longest graph text passed as an argument: half of what Linux allows,
// so that no graph near the limit ever depends on its exact value.
inline constexpr std::size_t longest_inline_graph = 64 * 1024;

// Nothing for a graph of at most longest_inline_graph bytes. A longer one is
// written to overlay_dir/file_name (the user's own, mode 0600, never through
// a symbolic link), and the answer is that file's path. The name must not end
// in ".txt", the overlay texts' names, which the page's ids choose.
std::expected<std::optional<std::string>, std::string> write_graph_script_if_long(
    std::string_view graph, const std::filesystem::path& overlay_dir, std::string_view file_name);

}  // namespace tavelmoor
