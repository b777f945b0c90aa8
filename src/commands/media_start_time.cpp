/*
 * Finds where a file's timestamps begin by running ffprobe for only the container name and start
 * time, then reading its key=value lines. probe_list_start builds and runs the command and passes
 * the standard output to read_list_start. That function accepts only the two listed container
 * names and treats a missing or N/A start as zero.
 */
#include "commands/media_start_time.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "commands/child_output.h"
#include "commands/file_argument.h"
#include "commands/float_text.h"
#include "commands/render_progress.h"
#include "platform/child_process.h"

namespace tavelmoor {

namespace {

// FFmpeg's names of the containers that seek to the key frame before a time.
constexpr std::array<std::string_view, 2> indexed_containers = {"mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm"};

// The value of the line "key=value" in the output, if there is one.
std::optional<std::string_view> value_of(std::string_view output, std::string_view key) {
    // The key must be followed directly by '=': for key start_time, "start_time=1.5" gives "1.5",
    // while "start_time_x=2" is passed over.
    for (const std::string_view line : split_lines(output))
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=')
            return line.substr(key.size() + 1);
    return std::nullopt;
}

}  // namespace

std::optional<double> read_list_start(std::string_view ffprobe_output) {
    const std::optional<std::string_view> format = value_of(ffprobe_output, "format_name");
    // The whole format_name text must equal one listed entry, so any other container gives
    // nothing.
    if (!format || std::ranges::find(indexed_containers, *format) == indexed_containers.end()) return std::nullopt;
    const std::optional<std::string_view> start = value_of(ffprobe_output, "start_time");
    if (!start || *start == "N/A") return 0.0;
    const std::optional<double> value = read_float(*start);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<double> probe_list_start(const std::string& path) {
    if (!check_path_argument(path, "path")) return std::nullopt;
    auto command = platform::sidecar_command("ffprobe");
    if (!command) return std::nullopt;
    command->args = {"-v", "error", "-show_entries", "format=format_name,start_time", "-of", "default=noprint_wrappers=1",
                     as_file_argument(path)};
    auto child = platform::start_child(*command);
    if (!child) return std::nullopt;
    const CollectedOutput output = collect_output(*child);
    // A run that fails gives nothing rather than a guessed start.
    if (output.exit_code != 0) return std::nullopt;
    return read_list_start(output.out);
}

}  // namespace tavelmoor
