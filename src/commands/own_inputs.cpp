#include "commands/own_inputs.h"

#include "json/value.h"
#include "platform/file_identity.h"
#include "render/graph_inputs.h"

namespace tavelmoor {
namespace {

// Every path reaches FFmpeg as the file it names (render/file_url.h), so the
// files compared are the ones FFmpeg opens.
std::optional<platform::FileIdentity> identity_of(std::string_view path) {
    return platform::file_identity(std::filesystem::path(path));
}

}  // namespace

std::expected<void, std::string> check_output_is_not_an_input(const VideoProject& project,
                                                              std::string_view output_path) {
    const auto output = identity_of(output_path);
    if (!output) return {};
    for (const MediaAsset& asset : project.mediaAssets) {
        const std::string input = asset_file_path(asset);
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
