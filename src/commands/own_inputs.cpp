#include "commands/own_inputs.h"

#include "json/value.h"
#include "platform/file_identity.h"
#include "render/graph_inputs.h"

namespace tavelmoor {
namespace {

// FFmpeg reads a path that starts with "file:" as the local file after that
// prefix, for inputs and the output alike.
std::string_view local_file(std::string_view path) {
    constexpr std::string_view file_protocol = "file:";
    if (path.starts_with(file_protocol)) path.remove_prefix(file_protocol.size());
    return path;
}

std::optional<platform::FileIdentity> identity_of(std::string_view path) {
    return platform::file_identity(std::filesystem::path(local_file(path)));
}

}  // namespace

std::expected<void, std::string> check_output_is_not_an_input(const VideoProject& project,
                                                              std::string_view output_path) {
    const auto output = identity_of(output_path);
    if (!output) return {};
    for (const MediaAsset* asset : collect_used_assets(project, collect_used_asset_ids(project))) {
        const std::string input = asset_file_path(*asset);
        if (identity_of(input) != output) continue;
        std::string text = "the output file ";
        text += json::quote(output_path);
        text += " is one of the export's own media files: ";
        text += json::quote(input);
        return std::unexpected(std::move(text));
    }
    return {};
}

}  // namespace tavelmoor
