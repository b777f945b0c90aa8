// Where an export is cut into segments, and what a segment's graph holds of
// the timeline: every clip of a window on the window's own times, read from
// where the window begins.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "render/filter_graph.h"
#include "render/segment_plan.h"
#include "render/track_plan.h"
#include "render_project_builders.h"

namespace tavelmoor {
namespace {

using namespace testing;

// n back-to-back clips of `seconds` each from 0, on one video track (and the
// same on an audio track).
std::vector<Clip> back_to_back(int n, double seconds) {
    std::vector<Clip> clips;
    for (int i = 0; i < n; ++i) clips.push_back(clip("a", i * seconds, (i + 1) * seconds));
    return clips;
}

std::vector<std::pair<double, double>> windows_of(const VideoProject& p, std::size_t most_pictures) {
    std::vector<std::pair<double, double>> windows;
    for (const TimelineWindow& w : plan_segments(p, most_pictures)) windows.push_back({w.start, w.end});
    return windows;
}

TEST(SegmentPlan, CutsAtClipBordersWithinTheLoadAndNeverInsideAFade) {
    const MediaAsset a = asset("a", "a.mp4");
    std::vector<Clip> faded = back_to_back(6, 1);
    // A fade from 2 to 2.5, for which the clip before reaches 2.5: no cut in
    // (2, 2.5). After a gap, the segment of the fade holds a frame of the
    // clip before it at least.
    faded[2] = with_transition(faded[2], 0.5);
    std::vector<Clip> after_gap = {clip("a", 0, 1), with_transition(clip("a", 1.5, 2.5), 0.5), clip("a", 2.5, 3)};
    std::vector<Clip> long_below = {clip("a", 0, 6)};
    struct Case {
        const char* name;
        VideoProject project;
        std::size_t most_pictures;
        std::vector<std::pair<double, double>> windows;
    };
    const Case cases[] = {
        {"no clips: one window of the project's length", project(320, 240, {a}, {}), 6, {{0, 0.1}}},
        {"few clips: one window", project(320, 240, {a}, {video_track(0, back_to_back(6, 1))}), 6, {{0, 6}}},
        {"sixteen clips: six a segment", project(320, 240, {a}, {video_track(0, back_to_back(16, 1))}), 6,
         {{0, 6}, {6, 12}, {12, 16}}},
        {"sound counts far less than pictures",
         project(320, 240, {a}, {video_track(0, back_to_back(4, 1)), audio_track(0, back_to_back(20, 0.2))}), 2,
         {{0, 2}, {2, 4}}},
        {"a fade holds its two clips together", project(320, 240, {a}, {video_track(0, faded)}), 1,
         {{0, 1}, {1, 2}, {2, 2.5}, {2.5, 3}, {3, 4}, {4, 5}, {5, 6}}},
        {"a fade after a gap keeps a frame of the clip before", project(320, 240, {a}, {video_track(0, after_gap)}),
         1, {{0, 2.5}, {2.5, 3}}},
        {"a clip below every cut is cut where it must",
         project(320, 240, {a}, {video_track(0, long_below), video_track(1, back_to_back(6, 1))}), 3,
         {{0, 2}, {2, 4}, {4, 6}}},
        {"cuts on the frame grid; the last window ends at the project's end, off the grid",
         project(320, 240, {a}, {video_track(0, back_to_back(3, 1.01))}), 1,
         {{0, 1}, {1, 61.0 / 30}, {61.0 / 30, 3 * 1.01}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto expected = c.windows;
        std::ranges::sort(expected);
        EXPECT_EQ(windows_of(c.project, c.most_pictures), expected);
    }
}

TEST(SegmentPlan, SmallerFramesLetASegmentReadMorePictures) {
    struct Case {
        std::uint32_t width, height;
        std::size_t pictures;
    };
    const Case cases[] = {{3840, 2160, 6}, {1920, 1080, 6}, {1280, 720, 13}, {640, 360, 24}, {64, 36, 24}, {0, 0, 24}};
    for (const Case& c : cases)
        EXPECT_EQ(pictures_per_segment_for({c.width, c.height}), c.pictures) << c.width << "x" << c.height;
}

TEST(SegmentPlan, PrefersCutsThatPartNoClip) {
    // Below: clips of 3 s; above: clips of 1 s. A cut at 3 parts nothing;
    // one at 2 or 4 would part a clip below.
    std::vector<Clip> below = {clip("a", 0, 3), clip("a", 3, 6)};
    const VideoProject p =
        project(320, 240, {asset("a", "a.mp4")}, {video_track(0, below), video_track(1, back_to_back(6, 1))});
    EXPECT_EQ(windows_of(p, 5), (std::vector<std::pair<double, double>>{{0, 3}, {3, 6}}));
}

TEST(WindowPlan, KeepsWhatLiesInTheWindowOnItsOwnTimes) {
    // Clips at frames [0,30), [30,60) with a fade of 6 frames into the
    // second, [90,120) after a gap.
    std::vector<ClipSpan> plan(3);
    plan[0] = {nullptr, 0, 36, 0, 0, 10, 1.2};
    plan[1] = {nullptr, 30, 30, 0, 6, 20, 1};
    plan[2] = {nullptr, 90, 30, 30, 0, 30, 1};
    const std::vector<ClipSpan> whole = window_plan(plan, 0, 120, 30);
    ASSERT_EQ(whole.size(), 3u);
    EXPECT_EQ(whole[1].fade, 6);
    EXPECT_EQ(whole[2].before, 30);

    // From frame 45: the second clip from its 15th frame, without its fade,
    // then the gap and the third.
    const std::vector<ClipSpan> later = window_plan(plan, 45, 120, 30);
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].start, 0);
    EXPECT_EQ(later[0].length, 15);
    EXPECT_EQ(later[0].fade, 0);
    EXPECT_EQ(later[0].before, 0);
    EXPECT_DOUBLE_EQ(later[0].source_in, 20.5);
    EXPECT_DOUBLE_EQ(later[0].source_length, 0.5);
    EXPECT_EQ(later[1].start, 45);
    EXPECT_EQ(later[1].before, 30);

    // Past the first clip's own 1.2 s of media, its held picture: only the
    // last frame of its piece is read.
    const std::vector<ClipSpan> held = window_plan(plan, 36, 40, 30);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].clip, nullptr);
    EXPECT_DOUBLE_EQ(held[0].source_in, 20.2);

    // A window that ends inside a clip cuts it there.
    const std::vector<ClipSpan> early = window_plan(plan, 0, 10, 30);
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].length, 10);
    EXPECT_DOUBLE_EQ(early[0].source_length, 10.0 / 30);
}

TEST(WindowedGraph, TextOverlaysOfTheWindowOnly) {
    Clip c = clip("a", 0, 10);
    c.textOverlays = {overlay("early", "A", 1, 2), overlay("late", "B", 7, 9)};
    const VideoProject p = project(320, 240, {asset("a", "a.mp4")}, {video_track(0, {c})});
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tavelmoor-window-test-" + std::to_string(::getpid()));
    auto graph = build_filter_graph(p, dir, {TimelineWindow{6, 10}, {}});
    ASSERT_TRUE(graph) << graph.error();
    EXPECT_EQ(graph->filter_complex.find("early.txt"), std::string::npos);
    // The late text from 7 to 9 of the timeline is at 1 to 3 of the window.
    EXPECT_NE(graph->filter_complex.find("between(t\\,1\\,3)"), std::string::npos) << graph->filter_complex;
    // The clip is read from 6 s on, its picture from a quarter second before.
    EXPECT_EQ(graph->inputs[6], "5.75");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tavelmoor
