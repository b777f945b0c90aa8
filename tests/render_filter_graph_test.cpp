// The exact inputs, graph text and labels for projects without text
// overlays: inputs, ordering, video chains, stacking, audio chains and mix.
// Clips lie on a grid of 30 frames and 48000 samples a second; each clip
// reads its own input, seeked to its piece of the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "render/filter_graph.h"
#include "render_expected_text.h"
#include "render_project_builders.h"

namespace tavelmoor {
namespace {

using namespace testing;

// One expectation: a project and the exact input arguments, filter chains and final labels that
// build_filter_graph must give for it.
struct Case {
    // Passed to SCOPED_TRACE, so a failure names the case.
    std::string name;
    VideoProject project;
    // Flattened input arguments in the order the graph numbers its inputs, so the first clip_input
    // is the input that a chain reads as "[0:v]" or "[0:a]".
    std::vector<std::string> inputs;
    // Chains in their expected order, without the scaler prefix that join_filters adds.
    std::vector<std::string> filters;
    // Label of the last video stream: base_canvas when no video track is stacked, otherwise the
    // last composite.
    std::string video_label;
    // Label of the final sound: silence_master when no unmuted audio track yields a chain, a
    // single track's last label, or amix_master for two or more tracks.
    std::string audio_label;
};

// Frame text for the 1920 by 1080 projects; the others use Frame's 320 by 240 defaults.
const Frame hd{"1920", "1080"};

// A temp folder named by process id, handed to build_filter_graph as its overlay folder, so two
// test processes get different folders.
std::filesystem::path overlay_folder() {
    return std::filesystem::temp_directory_path() / ("tavelmoor-graph-test-" + std::to_string(::getpid()));
}

// Builds the graph from c.project and the per-process folder and checks the inputs, the graph text
// and both labels.
void expect_graph(const Case& c) {
    SCOPED_TRACE(c.name);
    const auto graph = build_filter_graph(c.project, overlay_folder());
    // On failure this returns from expect_graph only, printing the error, and the comparisons
    // below are skipped.
    ASSERT_TRUE(graph.has_value()) << graph.error();
    EXPECT_EQ(graph->inputs, c.inputs);
    // Compared as the whole joined text, so the scaler prefix and every separator must match too.
    EXPECT_EQ(graph->filter_complex, join_filters(c.filters));
    EXPECT_EQ(graph->video_label, c.video_label);
    EXPECT_EQ(graph->audio_label, c.audio_label);
}

// With nothing to play the graph still lasts 0.1 s: a canvas of 0.1 and 4800 samples of silence,
// 0.1 times 48000.
TEST(FilterGraph, EmptyProjectIsCanvasAndSilence) {
    expect_graph({"no tracks", project(1920, 1080, {asset("a", "a.mp4")}, {}), {},
                  {canvas("0.1", hd), silence("4800", "silence_master")}, "base_canvas", "silence_master"});
    // A clip ending at 0.05 does not stretch that floor, and a muted audio track adds neither an
    // input nor a chain.
    expect_graph({"clips end before 0.1; a muted track needs no input",
                  project(320, 240, {asset("a", "a.mp4")}, {audio_track(0, {clip("a", 0, 0.05, 0, 0.05)}, true)}),
                  {}, {canvas("0.1"), silence("4800", "silence_master")}, "base_canvas", "silence_master"});
}

// Video chains on the 30 fps grid: frame counts, gaps and tails, per-track label numbers, joins,
// fades and stack order. Worked transition: a, 0 to 2 s, runs 75 frames so that b's 0.5 s fade at
// offset 2 blends a's held frames; that fade's output lasts its offset plus b's 2 s, 4 s, so 4 s
// of transparency follow, and c's 1 s fade at offset 7 ends with them at 8 s, giving a 9 s canvas.
TEST(FilterGraph, VideoTrackChains) {
    Clip graded = clip("a", 0, 1);
    // Expected below as brightness 0.2, contrast 0, saturation 1.5 and temperature 1000.
    graded.colorCorrection = {0.1, -1, 0.5, 0.2, -6000, std::nullopt};
    Clip warm = clip("a", 0, 1);
    // A shift this large comes out as temperature 40000, the upper bound this case checks.
    warm.colorCorrection.whiteBalanceKelvinShift = 50000;

    // Worked, first case: p plays 0 to 5 s, 150 frames; q plays 6 to 10 s from second 1 of its
    // file, 120 frames, read with a quarter-second lead and so shifted by 0.252; the 1 s gap is
    // transparent, the three are joined in time order, and canvas and silence last 10 s, 480000
    // samples. Second case: 0.01 s is 0.3 frames and rounds to none; 0.02 s is 0.6 frames and
    // becomes one, leaving 59 frames and 59/30 s of input.
    const Case cases[] = {
        {"worked example: a gap between two clips",
         project(1920, 1080, {asset("p", "p.mp4"), asset("q", "q.mp4")},
                 {video_track(0, {clip("p", 0, 5, 0, 5), clip("q", 6, 10, 1, 5)})}),
         input_list({clip_input("p.mp4", "0", "5"), clip_input("q.mp4", "1", "4")}),
         {video_clip("0", "150", "t0_clip_1", hd), video_clip("1", "120", "t0_clip_2", hd, {}, "0.252"),
          transparent("1", "t0_gap_3", hd), video_join("t0_clip_1", "t0_gap_3", "t0_merge_4"),
          video_join("t0_merge_4", "t0_clip_2", "t0_merge_5"), canvas("10", hd),
          stack("base_canvas", "t0_merge_5", "10", "composite_0"), silence("480000", "silence_master")},
         "composite_0",
         "silence_master"},
        {"a leading gap of less than half a frame is none; of more it is one frame",
         project(320, 240, {asset("a", "a.mp4")},
                 {video_track(0, {clip("a", 0.01, 2, 0, 2)}), video_track(1, {clip("a", 0.02, 2, 0, 2)})}),
         input_list({clip_input("a.mp4", "0", "2"), clip_input("a.mp4", "0", "1.9666666666666666")}),
         {video_clip("0", "60", "t0_clip_1"), video_clip("1", "59", "t1_clip_1"),
          transparent("0.03333333333333333", "t1_gap_2"), video_join("t1_gap_2", "t1_clip_1", "t1_merge_3"),
          canvas("2"), stack("base_canvas", "t0_clip_1", "2", "composite_0"),
          stack("composite_0", "t1_merge_3", "2", "composite_1"), silence("96000", "silence_master")},
         "composite_1",
         "silence_master"},
        {"clips by trackStart; of two with the same start the later stored one takes over; tail from its end",
         project(320, 240, {asset("a", "a.mp4"), asset("b", "b.mp4"), asset("c", "c.mp4")},
                 {video_track(0, {clip("b", 2, 4), clip("a", 0, 2), clip("c", 2, 3)})}),
         input_list({clip_input("a.mp4", "0", "2"), clip_input("c.mp4", "0", "1")}),
         {video_clip("0", "60", "t0_clip_1"), video_clip("1", "30", "t0_clip_2"),
          video_join("t0_clip_1", "t0_clip_2", "t0_merge_3"), transparent("1", "t0_tailgap_4"),
          video_join("t0_merge_3", "t0_tailgap_4", "t0_final_5"), canvas("4"),
          stack("base_canvas", "t0_final_5", "4", "composite_0"), silence("192000", "silence_master")},
         "composite_0",
         "silence_master"},
        {"a clip inside a longer one takes over at its start; the tail is measured from its end",
         project(320, 240, {asset("a", "a.mp4"), asset("b", "b.mp4")},
                 {video_track(0, {clip("a", 0, 10), clip("b", 2, 4)})}),
         input_list({clip_input("a.mp4", "0", "2"), clip_input("b.mp4", "0", "2")}),
         {video_clip("0", "60", "t0_clip_1"), video_clip("1", "60", "t0_clip_2"),
          video_join("t0_clip_1", "t0_clip_2", "t0_merge_3"), transparent("6", "t0_tailgap_4"),
          video_join("t0_merge_3", "t0_tailgap_4", "t0_final_5"), canvas("10"),
          stack("base_canvas", "t0_final_5", "10", "composite_0"), silence("480000", "silence_master")},
         "composite_0",
         "silence_master"},
        {"transitions: none on the first clip; adjacent the clip before holds its last picture, after a gap "
         "transparency reaches the fade's end",
         project(320, 240, {asset("a", "a.mp4"), asset("b", "b.mp4"), asset("c", "c.mp4")},
                 {video_track(0, {with_transition(clip("a", 0, 2), 0.5), with_transition(clip("b", 2, 4), 0.5),
                                  with_transition(clip("c", 7, 9), 1)})}),
         input_list({clip_input("a.mp4", "0", "2"), clip_input("b.mp4", "0", "2"), clip_input("c.mp4", "0", "2")}),
         {video_clip("0", "75", "t0_clip_1"), video_clip("1", "60", "t0_clip_2"),
          fade("t0_clip_1", "t0_clip_2", "0.5", "2", "t0_xfade_3"), video_clip("2", "60", "t0_clip_4"),
          transparent("4", "t0_gap_5"), video_join("t0_xfade_3", "t0_gap_5", "t0_merge_6"),
          fade("t0_merge_6", "t0_clip_4", "1", "7", "t0_xfade_7"), canvas("9"),
          stack("base_canvas", "t0_xfade_7", "9", "composite_0"), silence("432000", "silence_master")},
         "composite_0",
         "silence_master"},
        {"a fade of no length is a join; a fade longer than its clip lasts as long as the clip",
         project(320, 240, {asset("a", "a.mp4"), asset("b", "b.mp4"), asset("c", "c.mp4")},
                 {video_track(0, {clip("a", 0, 1), with_transition(clip("b", 1, 2), 0)}),
                  video_track(1, {clip("a", 0, 1), with_transition(clip("b", 1, 1.3), 0.5), clip("c", 1.3, 2)})}),
         input_list({clip_input("a.mp4", "0", "1"), clip_input("b.mp4", "0", "1"), clip_input("a.mp4", "0", "1"),
                     clip_input("b.mp4", "0", "0.3"), clip_input("c.mp4", "0", "0.7")}),
         {video_clip("0", "30", "t0_clip_1"), video_clip("1", "30", "t0_clip_2"),
          video_join("t0_clip_1", "t0_clip_2", "t0_merge_3"), video_clip("2", "39", "t1_clip_1"),
          video_clip("3", "9", "t1_clip_2"), fade("t1_clip_1", "t1_clip_2", "0.3", "1", "t1_xfade_3"),
          video_clip("4", "21", "t1_clip_4"), video_join("t1_xfade_3", "t1_clip_4", "t1_merge_5"), canvas("2"),
          stack("base_canvas", "t0_merge_3", "2", "composite_0"),
          stack("composite_0", "t1_merge_5", "2", "composite_1"), silence("96000", "silence_master")},
         "composite_1",
         "silence_master"},
        {"a clip that starts before 0 shows its file from there on; a fade into an overlapping clip blends "
         "the clip before's own frames",
         project(320, 240, {asset("a", "a.mp4"), asset("b", "b.mp4")},
                 {video_track(0, {clip("a", -3, 2, 0, 5), with_transition(clip("b", 2, 3), 1)}),
                  video_track(1, {clip("a", 0, 3), with_transition(clip("b", 2, 3), 0.5)})}),
         input_list({clip_input("a.mp4", "3", "2"), clip_input("b.mp4", "0", "1"), clip_input("a.mp4", "0", "2.5"),
                     clip_input("b.mp4", "0", "1")}),
         {video_clip("0", "90", "t0_clip_1", {}, {}, "0.252"), video_clip("1", "30", "t0_clip_2"),
          fade("t0_clip_1", "t0_clip_2", "1", "2", "t0_xfade_3"), video_clip("2", "75", "t1_clip_1"),
          video_clip("3", "30", "t1_clip_2"), fade("t1_clip_1", "t1_clip_2", "0.5", "2", "t1_xfade_3"),
          canvas("3"), stack("base_canvas", "t0_xfade_3", "3", "composite_0"),
          stack("composite_0", "t1_xfade_3", "3", "composite_1"), silence("144000", "silence_master")},
         "composite_1",
         "silence_master"},
        {"stable order by index; an empty track keeps its position; muted video is drawn",
         project(320, 240, {asset("a", "a.mp4"), asset("b", "b.mp4")},
                 {video_track(1, {clip("a", 0, 1)}), track("video", 0, {clip("b", 0, 1)}, true),
                  video_track(0, {})}),
         input_list({clip_input("b.mp4", "0", "1"), clip_input("a.mp4", "0", "1")}),
         {video_clip("0", "30", "t0_clip_1"), transparent("1", "t1_empty_1"), video_clip("1", "30", "t2_clip_1"),
          canvas("1"), stack("base_canvas", "t0_clip_1", "1", "composite_0"),
          stack("composite_0", "t1_empty_1", "1", "composite_1"), stack("composite_1", "t2_clip_1", "1", "composite_2"),
          silence("48000", "silence_master")},
         "composite_2",
         "silence_master"},
        {"colour correction values and temperature bounds",
         project(320, 240, {asset("a", "a.mp4")},
                 {video_track(0, {graded}), video_track(1, {warm}), video_track(2, {clip("a", 0, 1)})}),
         input_list({clip_input("a.mp4", "0", "1"), clip_input("a.mp4", "0", "1"), clip_input("a.mp4", "0", "1")}),
         {video_clip("0", "30", "t0_clip_1", {}, {"0.2", "0", "1.5", "1000"}),
          video_clip("1", "30", "t1_clip_1", {}, {"0", "1", "1", "40000"}), video_clip("2", "30", "t2_clip_1"),
          canvas("1"), stack("base_canvas", "t0_clip_1", "1", "composite_0"),
          stack("composite_0", "t1_clip_1", "1", "composite_1"), stack("composite_1", "t2_clip_1", "1", "composite_2"),
          silence("48000", "silence_master")},
         "composite_2",
         "silence_master"},
        {"clips of no length on the grid, or that end before they start, are left out",
         project(320, 240, {asset("a", "a.mp4"), asset("b", "b.mp4")},
                 {video_track(0, {clip("a", 0, 1), clip("b", 1, 1.01), clip("b", 1.5, 1.2, 0, 1),
                                  clip("a", 1, 2)})}),
         input_list({clip_input("a.mp4", "0", "1"), clip_input("a.mp4", "0", "1")}),
         {video_clip("0", "30", "t0_clip_1"), video_clip("1", "30", "t0_clip_2"),
          video_join("t0_clip_1", "t0_clip_2", "t0_merge_3"), canvas("2"),
          stack("base_canvas", "t0_merge_3", "2", "composite_0"), silence("96000", "silence_master")},
         "composite_0",
         "silence_master"},
    };
    // expect_graph's assertions return from the helper only, so every later case is still checked.
    for (const Case& c : cases) expect_graph(c);
}

TEST(FilterGraph, InputsComeFromTheClipsAssets) {
    MediaAsset by_name = asset("a", "");
    by_name.fileName = "a-name.mp4";
    // With no original path, the file name is expected as the input's path, taken relative to the
    // working directory.
    by_name.originalPath = std::nullopt;
    // Asset unused feeds no input; dup is listed twice; the audio track is muted, and the track of
    // type Video is no known type, yet its clip to 5 s sets the canvas at 5 and leaves a 1 s tail
    // gap after the last video clip.
    const VideoProject p = project(
        320, 240,
        {asset("unused", "unused.mp4"), by_name, asset("e", ""), asset("dup", "first.mp4"),
         asset("dup", "second.mp4"), asset("m", "muted.mp4"), asset("v", "v.mp4")},
        {video_track(0, {clip("a", 0, 1), clip("e", 1, 2), clip("dup", 2, 3), clip("nowhere", 3, 4)}),
         audio_track(0, {clip("m", 0, 1)}, true), track("Video", 0, {clip("v", 0, 5)})});
    // Expected inputs in clip order: a by its file name, e with its empty path, dup as second.mp4,
    // and nowhere as a-name.mp4, the first asset a clip uses.
    expect_graph({"null and empty paths, the later of two ids, an unknown id plays the first used asset; muted "
                  "and unknown track types have no inputs",
                  p,
                  input_list({clip_input("a-name.mp4", "0", "1"), clip_input("", "0", "1"),
                              clip_input("second.mp4", "0", "1"), clip_input("a-name.mp4", "0", "1")}),
                  {video_clip("0", "30", "t0_clip_1"), video_clip("1", "30", "t0_clip_2"),
                   video_join("t0_clip_1", "t0_clip_2", "t0_merge_3"), video_clip("2", "30", "t0_clip_4"),
                   video_join("t0_merge_3", "t0_clip_4", "t0_merge_5"), video_clip("3", "30", "t0_clip_6"),
                   video_join("t0_merge_5", "t0_clip_6", "t0_merge_7"), transparent("1", "t0_tailgap_8"),
                   video_join("t0_merge_7", "t0_tailgap_8", "t0_final_9"), canvas("5"),
                   stack("base_canvas", "t0_final_9", "5", "composite_0"), silence("240000", "silence_master")},
                  "composite_0", "silence_master"});
    // With no assets the video clip becomes a transparent empty track, and the unmuted audio
    // track's own silence, a0_silence_1, is the final sound instead of silence_master.
    expect_graph({"without any used asset a clip shows nothing",
                  project(320, 240, {}, {video_track(0, {clip("gone", 0, 1)}), audio_track(0, {clip("gone", 0, 1)})}),
                  {},
                  {transparent("1", "t0_empty_1"), canvas("1"), stack("base_canvas", "t0_empty_1", "1", "composite_0"),
                   silence("48000", "a0_silence_1")},
                  "composite_0", "a0_silence_1"});
}

// Audio chains: 48 kHz sample counts, silence for leading gaps, middle gaps and tails, volumes,
// track order by index, and the mix. In the overlap case, a is cut where b starts at 1.5 s, so
// each plays 72000 samples.
TEST(FilterGraph, AudioTrackChainsAndMix) {
    // normalize=0 sums the tracks at their own volumes; duration=longest keeps the mix as long as
    // its longest input.
    const std::string mix2 = "[a0_final_3][a1_final_3]amix=inputs=2:duration=longest:normalize=0[amix_master]";
    // Three inputs in track-index order: track 0's last concat, empty track 1's silence, and track
    // 2's single clip, which is stored first yet comes last.
    const std::string mix3 =
        "[a0_concat_9][a1_silence_1][a2_clip_1]amix=inputs=3:duration=longest:normalize=0[amix_master]";
    // Worked, third case: on track 0, a at 3 to 5 s with volume 0 is 96000 samples after 144000 of
    // leading silence; the 5 to 6 s gap is 48000; b plays at volume 1.5 with its transition
    // ignored; a from 8 to 9 s is 48000. Each clip's chain comes before the silence joined ahead
    // of it. Inputs follow track index, so c, stored first on track index 2, is input 3. In the
    // first case the title track's clip to 10 s sets the length, leaving a 240000-sample tail.
    const Case cases[] = {
        {"worked example: one clip and a tail of silence",
         project(320, 240, {asset("a", "a.mp4")},
                 {audio_track(0, {clip("a", 0, 5)}), track("title", 0, {clip("a", 0, 10)})}),
         input_list({clip_input("a.mp4", "0", "5", false)}),
         {canvas("10"), audio_clip("0", "1", "240000", "a0_clip_1"), silence("240000", "a0_tailsilence_2"),
          audio_join("a0_clip_1", "a0_tailsilence_2", "a0_final_3")},
         "base_canvas",
         "a0_final_3"},
        {"worked example with a second track: the mix",
         project(320, 240, {asset("a", "a.mp4")},
                 {audio_track(0, {clip("a", 0, 5)}), track("title", 0, {clip("a", 0, 10)}),
                  audio_track(1, {clip("a", 0, 5)})}),
         input_list({clip_input("a.mp4", "0", "5", false), clip_input("a.mp4", "0", "5", false)}),
         {canvas("10"), audio_clip("0", "1", "240000", "a0_clip_1"), silence("240000", "a0_tailsilence_2"),
          audio_join("a0_clip_1", "a0_tailsilence_2", "a0_final_3"), audio_clip("1", "1", "240000", "a1_clip_1"),
          silence("240000", "a1_tailsilence_2"), audio_join("a1_clip_1", "a1_tailsilence_2", "a1_final_3"), mix2},
         "base_canvas",
         "amix_master"},
        {"leading silence, gap, volumes, ignored transition, empty track, three inputs, \"Audio\" is no audio",
         project(320, 240, {asset("a", "a.mp4"), asset("b", "b.mp4"), asset("c", "c.mp4"), asset("x", "x.mp4")},
                 {audio_track(2, {clip("c", 0, 9)}),
                  audio_track(0, {with_volume(clip("a", 3, 5), 0), with_transition(with_volume(clip("b", 6, 8), 1.5), 1),
                                  clip("a", 8, 9)}),
                  track("Audio", 0, {clip("x", 0, 2)}), audio_track(1, {})}),
         input_list({clip_input("a.mp4", "0", "2", false), clip_input("b.mp4", "0", "2", false), clip_input("a.mp4", "0", "1", false),
                     clip_input("c.mp4", "0", "9", false)}),
         {canvas("9"), audio_clip("0", "0", "96000", "a0_clip_1"), silence("144000", "a0_silence_2"),
          audio_join("a0_silence_2", "a0_clip_1", "a0_concat_3"), audio_clip("1", "1.5", "96000", "a0_clip_4"),
          silence("48000", "a0_silence_5"), audio_join("a0_concat_3", "a0_silence_5", "a0_concat_6"),
          audio_join("a0_concat_6", "a0_clip_4", "a0_concat_7"), audio_clip("2", "1", "48000", "a0_clip_8"),
          audio_join("a0_concat_7", "a0_clip_8", "a0_concat_9"), silence("432000", "a1_silence_1"),
          audio_clip("3", "1", "432000", "a2_clip_1"), mix3},
         "base_canvas",
         "amix_master"},
        {"an overlapping clip takes over at its start",
         project(320, 240, {asset("a", "a.mp4"), asset("b", "b.mp4")},
                 {audio_track(0, {clip("a", 0, 2), clip("b", 1.5, 3)})}),
         input_list({clip_input("a.mp4", "0", "1.5", false), clip_input("b.mp4", "0", "1.5", false)}),
         {canvas("3"), audio_clip("0", "1", "72000", "a0_clip_1"), audio_clip("1", "1", "72000", "a0_clip_2"),
          audio_join("a0_clip_1", "a0_clip_2", "a0_concat_3")},
         "base_canvas",
         "a0_concat_3"},
        {"only a muted track: silence for the whole length",
         project(320, 240, {asset("a", "a.mp4")}, {audio_track(0, {clip("a", 0, 3)}, true)}),
         {},
         {canvas("3"), silence("144000", "silence_master")},
         "base_canvas",
         "silence_master"},
    };
    // Each case is checked in turn under its own trace.
    for (const Case& c : cases) expect_graph(c);
}

}  // namespace
}  // namespace tavelmoor
