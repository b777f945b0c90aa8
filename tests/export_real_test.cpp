// Real exports: projects on generated media rendered by ffmpeg with the graph
// and the encoder arguments, checked with ffprobe and decoded frames.
#include "export_media.h"

#include <gtest/gtest.h>

#include "export_fixture.h"
#include "render_project_builders.h"

namespace tavelmoor {
namespace {

using namespace testing;

// One track at 960x540 of clips of other sizes, rates and pixel shapes,
// with a gap and an overlap; sound from an mp3, a muted wav, a video file and
// an overlapping wav.
TEST_F(Export, GapsOverlapsSizesAndSound) {
    const VideoProject p = project(
        960, 540,
        {media_asset("r", "red_720p25.mp4"), media_asset("b", "blue_240p2997.mp4"), media_asset("y", "yellow_pal.mp4"),
         media_asset("m", "tone_mono.mp3"), media_asset("w", "tone_stereo.wav")},
        {video_track(0, {clip("r", 0, 1, 0.5, 1.5), clip("b", 1.5, 2.5, 0, 1), clip("y", 2.3, 3.3, 0, 1)}),
         audio_track(0, {clip("m", 0.5, 1.5, 0, 1)}), audio_track(1, {clip("w", 0, 3.3, 0, 2)}, true),
         audio_track(2, {clip("r", 2, 3, 0, 1), clip("w", 2.8, 3.3, 0, 0.5)})});
    export_and_check_container(p, 3.3);
    expect_colours(p, {
                          {0.5, 480, 270, red},
                          {0.5, 5, 5, red},
                          {1.25, 480, 270, black},
                          {2.0, 480, 270, blue},
                          {2.0, 115, 270, black},  // 4:3 inside 16:9: black at the sides
                          {2.0, 125, 270, blue},
                          // The overlapping clip takes over at its start: yellow from 2.3.
                          {2.4, 480, 270, yellow},
                          {3.0, 480, 270, yellow},
                          // 720x576 at 16:15 is 4:3 on screen: 720 wide here, not 675.
                          {3.0, 115, 270, black},
                          {3.0, 125, 270, yellow},
                          {3.0, 835, 270, yellow},
                          {3.0, 845, 270, black},
                      });
    EXPECT_LT(loudness_at(output_, 0.1), 0.01);
    EXPECT_GT(loudness_at(output_, 0.8), 0.03);  // the mp3
    EXPECT_LT(loudness_at(output_, 1.7), 0.01);  // the muted wav is not heard
    EXPECT_GT(loudness_at(output_, 2.4), 0.03);  // the video file's sound
    // The overlapping wav takes over at its start, 2.8, and is cut at the
    // project's end like the picture.
    EXPECT_GT(loudness_at(output_, 3.05, 0.15), 0.03);
}

// Fades between clips of 25, 29.97 and 60 fps: into an adjacent clip, after a
// gap, and a clip after them that must keep its time.
TEST_F(Export, TransitionsIntoAdjacentClipsAndAfterGaps) {
    const VideoProject p = project(
        640, 360,
        {media_asset("r", "red_720p25.mp4"), media_asset("b", "blue_240p2997.mp4"),
         media_asset("g", "green_portrait60.mp4"), media_asset("y", "yellow_pal.mp4")},
        {video_track(0, {clip("r", 0, 1), with_transition(clip("b", 1, 2), 0.4),
                         with_transition(clip("g", 2.5, 3.5), 0.4), clip("y", 3.5, 4)})});
    export_and_check_container(p, 4);
    expect_colours(p, {
                          {0.5, 320, 180, red},
                          {0.95, 320, 180, red},
                          {1.7, 320, 180, blue},
                          {2.25, 320, 180, black},
                          {3.2, 320, 180, green},
                          {3.2, 100, 180, black},  // the portrait picture is pillarboxed
                          {3.75, 320, 180, yellow},  // the clip after the fades keeps its time
                      });
    // Half way through the fade into the adjacent clip both pictures show
    // (the red clip's last picture is held); after the gap the clip is
    // partly there over the black below (colour and opacity both rise, so
    // less than half the brightness).
    const Rgb into_blue = frame_at(output_, 1.2, 640, 360).at(320, 180);
    EXPECT_TRUE(into_blue.b > 60 && into_blue.b < 200 && into_blue.r > 60 && into_blue.r < 200 && into_blue.g < 30)
        << into_blue;
    const Rgb into_green = frame_at(output_, 2.7, 640, 360).at(320, 180);
    EXPECT_TRUE(into_green.g > 20 && into_green.g < 200 && into_green.r < 30 && into_green.b < 30) << into_green;
    EXPECT_LT(frame_at(output_, 1.1, 640, 360).at(320, 180).b, into_blue.b);
}

// A clip that starts before the previous one ends crossfades from it; the
// only sound is a wav that lasts the whole project.
TEST_F(Export, CrossfadeIntoAnOverlappingClip) {
    const VideoProject p = project(
        320, 240, {media_asset("r", "red_720p25.mp4"), media_asset("b", "blue_240p2997.mp4"), media_asset("w", "tone_stereo.wav")},
        {video_track(0, {clip("r", 0, 1.5), with_transition(clip("b", 1, 2), 0.5)}), audio_track(0, {clip("w", 0, 2)})});
    export_and_check_container(p, 2);
    expect_colours(p, {
                          {0.5, 160, 120, red},
                          {1.25, 160, 120, {128, 0, 128}},
                          {1.75, 160, 120, blue},
                      });
    EXPECT_GT(loudness_at(output_, 1.0), 0.03);
}

// One file feeding clips on two tracks: the upper clip, made grey, ends where
// its own piece of the file ends, and the lower clip shows after it.
TEST_F(Export, OneFileOnTwoTracksEndsEachClipAtItsOwnEnd) {
    Clip grey = clip("r", 0.5, 1, 0, 0.5);
    grey.colorCorrection.saturation = -1;
    const VideoProject p = project(320, 240, {media_asset("r", "red_720p25.mp4")},
                                   {video_track(0, {clip("r", 0, 2, 0, 2)}), video_track(1, {grey})});
    export_and_check_container(p, 2);
    const Rgb grey_of_red = frame_at(output_, 0.75, 320, 240).at(160, 120);
    EXPECT_TRUE(grey_of_red.r > 40 && grey_of_red.r < 160 && std::abs(grey_of_red.r - grey_of_red.g) < 20)
        << grey_of_red;
    expect_colours(p, {
                          {0.25, 160, 120, red},
                          {1.1, 160, 120, red},
                          {1.5, 160, 120, red},
                          {1.9, 160, 120, red},
                      });
}

// Two stacked tracks with text overlays on the upper one, encoded as H.265.
TEST_F(Export, StackedTracksWithTextOverlaysAsH265) {
    TextOverlay tricky = overlay("ov-tricky", "100 % {pts} 'q' \"dq\" \\ C: \xC3\xBC\xE2\x82\xAC", 0.1, 0.9);
    tricky.fontFamily = "Consolas";
    tricky.fontSize = 28;
    tricky.fadeInSeconds = 0.2;
    tricky.fadeOutSeconds = 0.2;
    TextOverlay bold = overlay("ov-bold", "Rot", 0, 0.5);
    bold.fontFamily = "Arial Bold";
    bold.color = "#ff0000";
    bold.y = 0.85;
    bold.fadeInSeconds = 0;
    bold.fadeOutSeconds = 0;
    VideoProject p = project(
        640, 360, {media_asset("b", "blue_240p2997.mp4"), media_asset("t", "pattern_1080p30.mp4")},
        {video_track(1, {with_overlays(clip("b", 0.5, 1.5), {tricky, bold})}), video_track(0, {clip("t", 0, 2)})});
    p.exportSettings = {"h265", "low", "out.mp4"};
    export_and_check_container(p, 2, "hevc");

    const fs::path frames = TAVELMOOR_BUILD_DIR "/export-frames";
    fs::create_directories(frames);
    save_png(output_, 1.0, frames / "stacked_overlays_1.0s.png");
    save_png(output_, 0.75, frames / "stacked_overlays_0.75s.png");

    const auto count = [&](double seconds, int y0, int y1, auto predicate) {
        const DecodedFrame frame = frame_at(output_, seconds, 640, 360);
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 90; x < 550; ++x) n += predicate(frame.at(x, y)) ? 1 : 0;
        return n;
    };
    const auto white = [](Rgb c) { return c.r > 180 && c.g > 180 && c.b > 180; };
    const auto reddish = [](Rgb c) { return c.r > 180 && c.g < 80 && c.b < 80; };
    const int drawn = count(1.0, 150, 210, white);
    EXPECT_GT(drawn, 200);                          // the text in the middle is drawn
    EXPECT_LT(count(0.7, 150, 210, white), drawn / 2);  // half way through its fade-in
    EXPECT_EQ(count(1.45, 0, 360, white), 0);      // and gone after its end
    EXPECT_GT(count(0.75, 280, 340, reddish), 100);  // the second text, lower down
    EXPECT_EQ(count(1.2, 280, 340, reddish), 0);

    // The upper track covers the pattern where its picture is and lets it
    // through beside it; before and after the upper clip the pattern shows.
    const DecodedFrame middle = frame_at(output_, 1.0, 640, 360);
    EXPECT_TRUE(near(middle.at(320, 40), blue)) << middle.at(320, 40);
    for (const Rgb side : {middle.at(40, 290), middle.at(600, 290)})
        EXPECT_FALSE(near(side, blue) || near(side, black)) << side;
    const auto is_blue = [](Rgb c) { return near(c, blue); };
    EXPECT_GT(count(1.0, 0, 360, is_blue), 460 * 360 * 8 / 10);
    EXPECT_LT(count(0.25, 0, 360, is_blue), 460 * 360 / 2);  // before the upper clip
    EXPECT_LT(count(1.75, 0, 360, is_blue), 460 * 360 / 2);  // after it
}

}  // namespace
}  // namespace tavelmoor
