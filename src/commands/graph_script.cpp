/*
 * Decides by byte length alone whether a filter graph stays inline or goes into a private file in
 * the overlay folder. It answers with that file's path, or with the write error behind a fixed
 * prefix.
 */
#include "commands/graph_script.h"

#include "render/private_file.h"

namespace tavelmoor {

std::expected<std::optional<std::string>, std::string> write_graph_script_if_long(
    std::string_view graph, const std::filesystem::path& overlay_dir, std::string_view file_name) {
    if (graph.size() <= longest_inline_graph) return std::nullopt;
    const std::filesystem::path file = overlay_dir / file_name;
    if (auto written = write_private_file(file.string(), graph); !written)
        return std::unexpected("failed to write filter graph file: " + written.error());
    return file.string();
}

}  // namespace tavelmoor
