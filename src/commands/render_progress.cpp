/*
 * Turns FFmpeg's running output into data for the page. Each output chunk is split into lines, and
 * each out_time_ms value is parsed and turned into a percentage clamped to 0..100. The percentage
 * goes into the JSON payload that serialize_render_progress writes. Error output is kept as a
 * bounded tail. trim strips Unicode white space from the front by decoding characters forward, and
 * from the back by stepping over continuation bytes to the lead byte of the last character.
 */
#include "commands/render_progress.h"

#include <cmath>
#include <cstdint>

#include "commands/float_text.h"
#include "json/value.h"
#include "commands/json_number.h"

namespace tavelmoor {
namespace {

// Decodes the character that ends at `end` (or starts at `start`) of valid
// UTF-8 text and reports its length.
char32_t decode_at(std::string_view text, std::size_t start, std::size_t* length) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = byte(start);
    // The lead byte gives the length: below 0x80 one byte, below 0xE0 two, below 0xF0 three, else
    // four. A sequence that would run past the end is taken as a single byte.
    std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (start + n > text.size()) n = 1;
    // For a multibyte lead, masking with 0x7F >> n keeps only its payload bits; for n = 2 the mask
    // is 0x1F, for n = 3 it is 0x0F.
    char32_t c = n == 1 ? lead : lead & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (byte(start + i) & 0x3F);
    *length = n;
    return c;
}

// Unicode White_Space.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trim(std::string_view text) {
    std::size_t length = 0;
    while (!text.empty() && is_white_space(decode_at(text, 0, &length))) text.remove_prefix(length);
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
        // Stops when the last character is not white space, or when the lead byte found does not
        // reach exactly to the end of the text, so only whole characters are ever removed.
        if (!is_white_space(decode_at(text, start, &length)) || start + length != text.size()) break;
        text.remove_suffix(length);
    }
    return text;
}

}  // namespace

std::string serialize_render_progress(const RenderProgress& progress) {
    std::string out = "{\"jobId\":";
    out += json::quote(progress.jobId);
    out += ",\"percent\":";
    append_json_number(out, progress.percent);
    out += progress.done ? ",\"done\":true,\"error\":" : ",\"done\":false,\"error\":";
    out += progress.error ? json::quote(*progress.error) : "null";
    out += '}';
    return out;
}

std::optional<double> parse_out_time_ms(std::string_view line) {
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    if (trim(line.substr(0, equals)) != "out_time_ms") return std::nullopt;
    return read_float(trim(line.substr(equals + 1)));
}

double progress_percent(double out_time_us, double total_duration_us) {
    // For example, 30e6 of 120e6 gives 25. A positive value over a zero total gives infinity,
    // which clamps to 100; 0 over 0 gives NaN, which fails both comparisons and passes through.
    double percent = out_time_us / total_duration_us * 100.0;
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    return percent;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t feed = text.find('\n');
        if (feed == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        std::string_view line = text.substr(0, feed);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(feed + 1);
    }
    return lines;
}

void append_to_tail(std::string& tail, std::string_view text) {
    tail.append(text);
    if (tail.size() <= STDERR_TAIL_BYTES) return;
    std::size_t cut = tail.size() - STDERR_TAIL_BYTES;
    while (cut < tail.size() && (static_cast<std::uint8_t>(tail[cut]) & 0xC0) == 0x80) ++cut;
    tail.erase(0, cut);
}

}  // namespace tavelmoor
