// build_filter_graph on generated projects of growing size: the time per clip
// must stay the same from 100 to 10,000 clips.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "render/filter_graph.h"

namespace {

using namespace tavelmoor;

// Three video tracks and one audio track share the clips; every video clip
// carries a text overlay, every third a transition, every fifth a gap before it.
VideoProject generated_project(int clip_count) {
    VideoProject project;
    project.resolution = {1920, 1080};
    for (int i = 0; i < 10; ++i)
        project.mediaAssets.push_back({"asset-" + std::to_string(i), "clip" + std::to_string(i) + ".mp4",
                                       "/media/clip" + std::to_string(i) + ".mp4", 60, true, true});
    for (int t = 0; t < 4; ++t) {
        Track track;
        track.id = "track-" + std::to_string(t);
        track.type = t < 3 ? "video" : "audio";
        track.index = static_cast<std::uint32_t>(t);
        project.tracks.push_back(track);
    }
    // Each track's latest clip end, so clips on a track follow one another: track 0 gets clip 0 at
    // 1.25..3.75 (gap, as 0 % 5 == 0), then clip 4 at 3.75..6.25.
    double ends[4] = {0, 0, 0, 0};
    for (int i = 0; i < clip_count; ++i) {
        const int t = i % 4;
        // All four tracks are pushed before this loop, so the reference stays valid while clips
        // are appended.
        Track& track = project.tracks[static_cast<std::size_t>(t)];
        Clip clip;
        clip.id = "clip-" + std::to_string(i);
        // i % 10 stays within the ten assets added above.
        clip.assetId = "asset-" + std::to_string(i % 10);
        clip.trackStart = ends[t] + (i % 5 == 0 ? 1.25 : 0);
        clip.trackEnd = clip.trackStart + 2.5;
        // The source span 0.5..3 is 2.5 s, the same length as the clip's place on the track.
        clip.sourceIn = 0.5;
        clip.sourceOut = 3;
        clip.volume = 0.8;
        clip.colorCorrection.brightness = 0.1;
        clip.colorCorrection.whiteBalanceKelvinShift = -300;
        if (i % 3 == 0) clip.transitionIn = Transition{"crossfade", 0.5};
        if (track.type == "video") {
            TextOverlay overlay;
            overlay.id = "overlay-" + std::to_string(i);
            overlay.text = "Caption " + std::to_string(i);
            overlay.x = 0.5;
            overlay.y = 0.85;
            overlay.fontFamily = "Inter";
            overlay.fontSize = 48;
            overlay.color = "#ffffff";
            overlay.endOffset = 2;
            overlay.fadeInSeconds = 0.3;
            overlay.fadeOutSeconds = 0.3;
            clip.textOverlays.push_back(overlay);
        }
        ends[t] = clip.trackEnd;
        track.clips.push_back(std::move(clip));
    }
    return project;
}

void BM_BuildFilterGraph(benchmark::State& state) {
    const int clips = static_cast<int>(state.range(0));
    // Built once outside the timed loop, so only build_filter_graph is measured.
    const VideoProject project = generated_project(clips);
    // One folder per process id, passed to every call and removed once timing ends.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tavelmoor-graph-bench-" + std::to_string(::getpid()));
    std::size_t graph_size = 0;
    for (auto _ : state) {
        auto graph = build_filter_graph(project, folder);
        if (!graph) {
            state.SkipWithError(graph.error().c_str());
            // On a failed build the run is marked as an error and timing stops.
            break;
        }
        // Only the last iteration's size survives, reported as graph_bytes.
        graph_size = graph->filter_complex.size();
        benchmark::DoNotOptimize(graph);
    }
    std::filesystem::remove_all(folder);
    // Clip count times iterations over elapsed time, then inverted, gives seconds per clip, the
    // figure that should stay flat from 100 to 10,000 clips.
    state.counters["per_clip"] =
        benchmark::Counter(static_cast<double>(clips), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    state.counters["graph_bytes"] = static_cast<double>(graph_size);
}

// Wall time is timed rather than CPU time.
BENCHMARK(BM_BuildFilterGraph)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
