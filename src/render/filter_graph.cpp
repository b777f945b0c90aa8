/*
 * Builds the complete FFmpeg filter graph for a project or a window of it, in a fixed order. First
 * it creates the overlay directory and sets the length. Next it builds the input list of used
 * assets, one chain per video track, the canvas with the stacked tracks, and the text overlays.
 * Last come one chain per audio track and their mix. All filters are appended to one shared vector
 * and joined into a single text behind the scaler options. An error from creating the directory or
 * from the text overlays ends the build with its message.
 */
#include "render/filter_graph.h"

#include <system_error>

#include "render/audio_chains.h"
#include "render/compositing.h"
#include "render/graph_inputs.h"
#include "render/text_overlays.h"
#include "render/video_chains.h"

namespace tavelmoor {

namespace {

// Every scaler that libavfilter inserts for a format conversion would start
// a thread pool of its own, one per clip chain: thousands of threads and
// most of the time of a project with hundreds of clips. The graph's own
// slice threads are kept.
constexpr std::string_view scaler_options = "sws_flags=bicubic:threads=1;";

std::string join_filters(const std::vector<std::string>& filters) {
    // The reserved size counts each filter's text, the options prefix, and one separator per
    // filter, which is one more than needed, so the joined text never reallocates.
    std::size_t size = filters.size() + scaler_options.size();
    for (const std::string& filter : filters) size += filter.size();
    std::string joined(scaler_options);
    joined.reserve(size);
    for (std::size_t i = 0; i < filters.size(); ++i) {
        // scaler_options already ends in ';', so the first filter needs no separator of its own.
        if (i > 0) joined.push_back(';');
        joined.append(filters[i]);
    }
    return joined;
}

}  // namespace

std::expected<FilterGraph, std::string> build_filter_graph(const VideoProject& project,
                                                           const std::filesystem::path& overlay_dir,
                                                           GraphOptions options) {
    std::error_code error;
    std::filesystem::create_directories(overlay_dir, error);
    // The directory is created before anything else, so a failure here leaves the filters unbuilt.
    if (error) return std::unexpected("failed to create drawtext overlay text directory: " + error.message());

    const std::optional<TimelineWindow> window = options.window;
    // With a window, every stage works on the window's length instead of the whole project's
    // total.
    const double total = window ? window->end - window->start : project_total(project);
    InputList inputs =
        make_input_list(collect_used_assets(project, collect_used_asset_ids(project)), std::move(options.preroll_of));
    const std::vector<const Track*> video_tracks = collect_video_tracks(project);
    const std::vector<const Track*> audio_tracks = collect_audio_tracks(project);

    std::vector<std::string> filters;
    const VideoChainContext video_context{total, project.resolution, inputs, window};
    std::vector<std::string> video_outputs;
    video_outputs.reserve(video_tracks.size());
    for (std::size_t position = 0; position < video_tracks.size(); ++position)
        video_outputs.push_back(append_video_track_chain(filters, *video_tracks[position], position, video_context));

    // The canvas is stacked under the video outputs in the order the tracks were sorted by index.
    std::string composite = append_canvas_and_stacking(filters, project.resolution, total, video_outputs);
    auto video_label = append_text_overlays(filters, video_tracks, std::move(composite), overlay_dir, window);
    // An overlay failure is returned as is and no graph is produced.
    if (!video_label) return std::unexpected(video_label.error());

    std::vector<std::string> audio_outputs;
    audio_outputs.reserve(audio_tracks.size());
    for (std::size_t position = 0; position < audio_tracks.size(); ++position)
        audio_outputs.push_back(append_audio_track_chain(filters, *audio_tracks[position], position, total, inputs, window));
    std::string audio_label = append_audio_mix(filters, audio_outputs, total);

    // The input arguments are taken only after all chains have been appended, so they include
    // every input the chains added.
    return FilterGraph{std::move(inputs.arguments), join_filters(filters), std::move(*video_label),
                       std::move(audio_label)};
}

}  // namespace tavelmoor
