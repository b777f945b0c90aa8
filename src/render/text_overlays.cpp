/*
 * Turns each text overlay of the given video tracks into one drawtext filter, chained one after
 * another from the incoming pad label so that each draws over the result of the one before.
 * append_text_overlays walks tracks, clips and overlays in stored order. It skips overlays outside
 * the optional window and shifts the rest onto the window's time. For each remaining overlay it
 * checks the id, writes the text to a private file in the overlay folder, and builds a filter that
 * reads that file. The first bad id or failed write ends the walk with an error, and any filters
 * already appended stay in the vector.
 */
#include "render/text_overlays.h"

#include <algorithm>

#include "render/filter_escaping.h"
#include "render/filter_template.h"
#include "render/fonts.h"
#include "render/number_format.h"
#include "render/private_file.h"
#include "text/utf8_lossy.h"

namespace tavelmoor {

namespace {

// A fade of zero length would divide by zero in the alpha expression.
constexpr double shortest_fade_seconds = 0.001;

// The id names a file inside the overlay folder and must not lead out of it.
bool is_plain_file_name(std::string_view id) {
    // The explicit length 4 keeps the NUL in the set of rejected characters, which a plain string
    // literal would cut off; any id with a slash, backslash, colon or NUL is refused.
    return !id.empty() && id != "." && id != ".." && id.find_first_of(std::string_view("/\\:\0", 4)) == id.npos;
}

std::string overlay_file_path(const std::filesystem::path& overlay_dir, const std::string& id) {
    std::string path = overlay_dir.string();
    // A separator is added only when the folder path lacks one, so "out" and "out/" both give
    // "out/" followed by the filled file name. An empty folder gives the bare file name.
    const bool ends_in_separator =
        !path.empty() && (path.back() == '/' || path.back() == std::filesystem::path::preferred_separator);
    if (!path.empty() && !ends_in_separator) path.push_back(std::filesystem::path::preferred_separator);
    return path + fill_template(overlay_file_name_template, {id});
}

// The overlay texts are the user's own: readable by the owner only.
std::expected<void, std::string> write_text_file(const std::string& path, std::string_view text) {
    auto written = write_private_file(path, text);
    if (!written) return std::unexpected("failed to write drawtext overlay text file: " + written.error());
    return {};
}

std::string drawtext_filter(const std::string& input, const TextOverlay& overlay, double track_start,
                            const std::string& file_path, const std::string& label) {
    const std::string start = format_number(track_start + overlay.startOffset);
    const std::string end = format_number(track_start + overlay.endOffset);
    const std::string fade_in = format_number(std::max(overlay.fadeInSeconds, shortest_fade_seconds));
    const std::string fade_out = format_number(std::max(overlay.fadeOutSeconds, shortest_fade_seconds));
    // With start 2, fade_in 0.5, end 5 and fade_out 1, alpha rises from 0 at 2 s to 1 at 2.5 s,
    // stays 1 until 4 s, then falls to 0 at 5 s.
    const std::string alpha = fill_template(overlay_alpha_template, {start, fade_in, end, fade_out});
    const std::string enable = fill_template(overlay_enable_template, {start, end});
    const std::string& font = font_file_for_role(font_role_for_family(overlay.fontFamily));
    // The template multiplies x and y by the frame's w and h and subtracts half the text's size,
    // so the stored position is the text's centre as a fraction of the frame.
    return fill_template(drawtext_template,
                         {input, escape_path_value(font), escape_path_value(utf8_lossy(file_path)),
                          format_number(overlay.x), format_number(overlay.y), format_count(overlay.fontSize),
                          escape_option_value(overlay.color), escape_expression(alpha), escape_expression(enable),
                          label});
}

}  // namespace

std::expected<std::string, std::string> append_text_overlays(std::vector<std::string>& filters,
                                                             const std::vector<const Track*>& video_tracks,
                                                             std::string current_label,
                                                             const std::filesystem::path& overlay_dir,
                                                             std::optional<TimelineWindow> window) {
    std::uint64_t text_counter = 0;
    for (const Track* track : video_tracks) {
        for (const Clip& clip : track->clips) {
            for (const TextOverlay& overlay : clip.textOverlays) {
                double track_start = clip.trackStart;
                if (window) {
                    const double start = clip.trackStart + overlay.startOffset;
                    const double end = clip.trackStart + overlay.endOffset;
                    // An overlay is kept when [start, end] touches the window's [start, end), so
                    // one that ends exactly at the window's start still counts. A NaN bound fails
                    // both tests and the overlay is skipped.
                    if (!(end >= window->start && start < window->end)) continue;
                    // This makes the times relative to the window: a clip at 40 s with an overlay
                    // offset of 2 s, in a window from 30 s, is drawn from 12 s.
                    track_start -= window->start;
                }
                // Only overlays that pass the window test are counted, giving labels text_1,
                // text_2 and so on in drawing order.
                ++text_counter;
                std::string label = fill_template(text_label_template, {format_count(text_counter)});
                if (!is_plain_file_name(overlay.id))
                    return std::unexpected("text overlay id is not a plain file name: \"" + overlay.id + "\"");
                const std::string file_path = overlay_file_path(overlay_dir, overlay.id);
                if (auto written = write_text_file(file_path, overlay.text); !written)
                    return std::unexpected(written.error());
                filters.push_back(drawtext_filter(current_label, overlay, track_start, file_path, label));
                // The new label becomes the input of the next overlay's filter, and the last one
                // is returned.
                current_label = std::move(label);
            }
        }
    }
    return current_label;
}

}  // namespace tavelmoor
