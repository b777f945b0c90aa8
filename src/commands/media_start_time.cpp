#include "commands/media_start_time.h"

#include <cmath>
#include <string_view>

#include "commands/child_output.h"
#include "commands/file_argument.h"
#include "commands/float_text.h"
#include "platform/child_process.h"

namespace tavelmoor {

std::optional<double> probe_start_time(const std::string& path) {
    if (!check_path_argument(path, "path")) return std::nullopt;
    auto command = platform::sidecar_command("ffprobe");
    if (!command) return std::nullopt;
    command->args = {"-v", "error", "-show_entries", "format=start_time", "-of", "default=noprint_wrappers=1:nokey=1",
                     as_file_argument(path)};
    auto child = platform::start_child(*command);
    if (!child) return std::nullopt;
    const CollectedOutput output = collect_output(*child);
    if (output.exit_code != 0) return std::nullopt;
    std::string_view text = output.out;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    if (text == "N/A") return 0.0;
    const std::optional<double> value = read_float(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace tavelmoor
