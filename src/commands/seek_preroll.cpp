#include "commands/seek_preroll.h"

#include <algorithm>
#include <array>

#include "commands/child_output.h"
#include "commands/file_argument.h"
#include "commands/render_progress.h"
#include "platform/child_process.h"

namespace tavelmoor {

namespace {

// FFmpeg's names of the containers whose seek lands on the key frame before a
// time, and of plain audio files, whose every frame is a key frame.
constexpr std::array<std::string_view, 6> exact_seek_containers = {
    "mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm", "wav", "flac", "mp3", "aac"};

}  // namespace

double read_seek_preroll(std::string_view ffprobe_output) {
    for (const std::string_view line : split_lines(ffprobe_output)) {
        constexpr std::string_view key = "format_name=";
        if (!line.starts_with(key)) continue;
        const std::string_view format = line.substr(key.size());
        return std::ranges::find(exact_seek_containers, format) == exact_seek_containers.end()
                   ? unindexed_seek_preroll_seconds
                   : 0.0;
    }
    return 0;
}

double probe_seek_preroll(const std::string& path) {
    if (!check_path_argument(path, "path")) return 0;
    auto command = platform::sidecar_command("ffprobe");
    if (!command) return 0;
    command->args = {"-v", "error", "-show_entries", "format=format_name", "-of", "default=noprint_wrappers=1",
                     as_file_argument(path)};
    auto child = platform::start_child(*command);
    if (!child) return 0;
    const CollectedOutput output = collect_output(*child);
    if (output.exit_code != 0) return 0;
    return read_seek_preroll(output.out);
}

}  // namespace tavelmoor
