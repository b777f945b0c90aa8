#pragma once
// What an export reads from FFmpeg while it runs and what it tells the page:
// the out_time_ms lines of the progress report, the render-progress payload
// and the bounded tail of the error output.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelmoor {

struct RenderProgress {
    std::string jobId;
    double percent = 0;
    bool done = false;
    std::optional<std::string> error;
};

// {"jobId":…,"percent":…,"done":…,"error":…}; a percent that is not finite
// is written as null.
std::string serialize_render_progress(const RenderProgress& progress);

// The value of a line "out_time_ms=VALUE" (blanks around key and value
// allowed), FFmpeg's output time in microseconds; nothing for any other line
// or a value that is not a number (N/A).
std::optional<double> parse_out_time_ms(std::string_view line);

// value ÷ total × 100, kept within 0..100; NaN stays NaN.
double progress_percent(double out_time_us, double total_duration_us);

// The lines of a text: each ends after a line feed, which is removed with a
// carriage return right before it; a non-empty rest is a line too.
std::vector<std::string_view> split_lines(std::string_view text);

inline constexpr std::size_t STDERR_TAIL_BYTES = 4000;

// Appends text to the tail and drops bytes from its front beyond
// STDERR_TAIL_BYTES, never cutting a character of the UTF-8 text in half.
void append_to_tail(std::string& tail, std::string_view text);

}  // namespace tavelmoor
