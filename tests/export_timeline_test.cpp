// Real exports of timelines that must keep their times: fades into short and
// adjacent clips, overlaps, clips longer than their file's picture, many
// clips in a row of a 29.97 fps file, clips of one file sharing one input,
// and mono beside stereo sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "export_fixture.h"
#include "render_project_builders.h"

namespace tavelmoor {
namespace {

using namespace testing;

// Fades longer than the clip they lead into, between clips, after a gap and
// into an overlapping clip: the export ends, and with the right length.
TEST_F(Export, FadesLongerThanTheirClipEnd) {
    struct Case {
        std::string name;
        std::vector<Clip> clips;
        double total;
    };
    const Case cases[] = {
        {"0.3 s clip with a 0.5 s fade between two others",
         {clip("r", 0, 1), with_transition(clip("b", 1, 1.3), 0.5), clip("y", 1.3, 2)},
         2},
        {"1 s clip with a 2 s fade, adjacent", {clip("r", 0, 1), with_transition(clip("b", 1, 2), 2)}, 2},
        {"1 s clip with a 2 s fade after a gap", {clip("r", 0, 1), with_transition(clip("b", 1.5, 2.5), 2)}, 2.5},
        {"fades into and out of a 0.3 s clip",
         {clip("r", 0, 1), with_transition(clip("b", 1, 1.3), 0.5), with_transition(clip("y", 1.3, 2), 0.5)},
         2},
        {"1 s clip with a 2 s fade, overlapping",
         {clip("r", 0, 1.5), with_transition(clip("b", 1, 2), 2), clip("y", 2, 2.5)},
         2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VideoProject p =
            project(160, 120, {media_asset("r", "red_720p25.mp4"), media_asset("b", "blue_240p2997.mp4"),
                               media_asset("y", "yellow_240p2997.mp4")},
                    {video_track(0, c.clips)});
        export_and_check_container(p, c.total);
        if (c.clips.size() == 3) expect_colours(p, {{c.total - 0.1, 80, 60, yellow}});
    }
}

// Halfway through a fade into an adjacent clip both pictures show: the clip
// before holds its last picture. A fade after a gap rises from the black
// below, and the clip after the fades keeps its time.
TEST_F(Export, FadeIntoAnAdjacentClipBlendsBothPictures) {
    const VideoProject p = project(
        160, 120, {media_asset("r", "red_720p25.mp4"), media_asset("b", "blue_240p2997.mp4"), media_asset("y", "yellow_pal.mp4")},
        {video_track(0, {clip("r", 0, 1), with_transition(clip("b", 1, 2), 1), with_transition(clip("y", 2.5, 3.5), 0.4),
                         clip("r", 3.5, 4)})});
    export_and_check_container(p, 4);
    const fs::path frames = TAVELMOOR_BUILD_DIR "/export-frames";
    fs::create_directories(frames);
    save_png(output_, 1.5, frames / "adjacent_fade_half.png");
    expect_colours(p, {
                          {0.9, 80, 60, red},
                          {1.5, 80, 60, {128, 0, 128}},
                          {1.95, 80, 60, blue},
                          {2.25, 80, 60, black},
                          {3.2, 80, 60, yellow},
                          {3.6, 80, 60, red},
                      });
    const Rgb into_yellow = frame_at(output_, 2.7, 160, 120).at(80, 60);
    EXPECT_TRUE(into_yellow.r > 20 && into_yellow.r < 200 && into_yellow.b < 40) << into_yellow;
}

// Overlapping clips: the later one takes over at its trackStart, in the
// picture and in the sound, and every clip after it keeps its time.
TEST_F(Export, OverlappingClipsKeepTheirTimes) {
    const VideoProject p = project(
        160, 120,
        {media_asset("r", "red_720p25.mp4"), media_asset("b", "blue_240p2997.mp4"),
         media_asset("y", "yellow_240p2997.mp4"), media_asset("w", "tone_stereo.wav")},
        {video_track(0, {clip("r", 0, 1.5), clip("b", 1, 2), clip("y", 2, 3)}),
         audio_track(0, {clip("w", 0, 1.5), with_volume(clip("w", 1, 2), 0), clip("w", 2, 3)})});
    export_and_check_container(p, 3);
    expect_colours(p, {
                          {0.9, 80, 60, red},
                          {1.1, 80, 60, blue},
                          {1.9, 80, 60, blue},
                          {2.1, 80, 60, yellow},
                          {2.9, 80, 60, yellow},
                      });
    EXPECT_GT(loudness_at(output_, 0.7), 0.03);
    EXPECT_LT(loudness_at(output_, 1.2, 0.6), 0.01);
    EXPECT_GT(loudness_at(output_, 2.2, 0.6), 0.03);
}

// A file with 1 s of picture and 1.5 s of sound as a 1.5 s clip: its last
// picture is held to the clip's end, and the next clip starts on time. A
// sound clip longer than its file's sound is padded with silence, so the
// next sound starts on time too.
TEST_F(Export, AClipLastsItsLengthWhenItsFileRunsOut) {
    const VideoProject p = project(
        160, 120,
        {media_asset("s", "short_picture.mp4"), media_asset("b", "blue_240p2997.mp4"), media_asset("w", "tone_stereo.wav")},
        {video_track(0, {clip("s", 0, 1.5), clip("b", 1.5, 2.5)}),
         audio_track(0, {clip("w", 0, 2.5, 0, 2.5), clip("s", 2.5, 3)}), audio_track(1, {clip("s", 0, 2, 0, 2)})});
    export_and_check_container(p, 3);
    expect_colours(p, {
                          {0.5, 80, 60, green},
                          {1.3, 80, 60, green},
                          {1.45, 80, 60, green},
                          {1.55, 80, 60, blue},
                          {2.4, 80, 60, blue},
                          {2.7, 80, 60, black},
                      });
    // The 2 s wav as a 2.5 s clip and the 1.5 s sound as a 2 s clip on the
    // other track: silent from 2.0 to 2.5, the next clip loud from 2.5.
    EXPECT_GT(loudness_at(output_, 1.7, 0.2), 0.03);
    EXPECT_LT(loudness_at(output_, 2.1, 0.3), 0.01);
    EXPECT_GT(loudness_at(output_, 2.6, 0.3), 0.03);
}

// A clip whose piece lies past the end of its file's picture (the file's
// sound runs longer): it shows what lies below for its length, a fade into
// it ends, and the clip after it keeps its time.
TEST_F(Export, AClipWithNoPictureLeftShowsWhatLiesBelow) {
    const VideoProject p = project(
        160, 120,
        {media_asset("r", "red_720p25.mp4"), media_asset("s", "short_picture.mp4"), media_asset("b", "blue_240p2997.mp4")},
        {video_track(0, {clip("r", 0, 1), with_transition(clip("s", 1, 1.5, 1.1, 1.5), 0.3), clip("b", 1.5, 2)})});
    export_and_check_container(p, 2);
    expect_colours(p, {
                          {0.5, 80, 60, red},
                          {1.4, 80, 60, black},
                          {1.6, 80, 60, blue},
                      });
}

// Twelve back-to-back 0.77 s clips of 29.97 fps files, alternating yellow and
// blue, with every other one heard: each begins within one frame of its
// trackStart, and so does its sound.
TEST_F(Export, ManyClipsInARowStartOnTheirTrackStart) {
    std::vector<Clip> pictures;
    std::vector<Clip> sounds;
    const double length = 0.77;
    for (int i = 0; i < 12; ++i) {
        const double start = i * length;
        pictures.push_back(clip(i % 2 ? "b" : "y", start, start + length, 0.1, 0.1 + length));
        if (i % 2) sounds.push_back(clip("w", start, start + length, 0.1, 0.1 + length));
    }
    const VideoProject p = project(
        160, 120,
        {media_asset("y", "yellow_240p2997.mp4"), media_asset("b", "blue_240p2997.mp4"), media_asset("w", "tone_stereo.wav")},
        {video_track(0, pictures), audio_track(0, sounds)});
    export_and_check_container(p, 12 * length);
    const std::vector<DecodedFrame> frames = all_frames(output_, 160, 120);
    ASSERT_NEAR(static_cast<double>(frames.size()), 12 * length * 30, 1.5);
    for (int i = 1; i < 12; ++i) {
        const double start = i * length;
        const Rgb expected = i % 2 ? blue : yellow;
        const Rgb before = i % 2 ? yellow : blue;
        // The frames that cover start + 1/30 and start - 1/30.
        const auto frame = [&](double seconds) { return frames[static_cast<std::size_t>(seconds * 30)].at(80, 60); };
        EXPECT_TRUE(near(frame(start + 1.0 / 30), expected)) << "clip " << i << ": " << frame(start + 1.0 / 30);
        EXPECT_TRUE(near(frame(start - 1.0 / 30), before)) << "clip " << i << ": " << frame(start - 1.0 / 30);
        const double after = loudness_at(output_, start + 1.0 / 30, 0.05);
        const double before_start = loudness_at(output_, start - 1.0 / 30 - 0.05, 0.05);
        EXPECT_GT(i % 2 ? after : before_start, 0.03) << "clip " << i;
        EXPECT_LT(i % 2 ? before_start : after, 0.01) << "clip " << i;
    }
}

// Clips that follow each other from one file, in reverse order and then in
// order, picture and sound, in one run and with a segment for each clip:
// every clip shows and sounds its own piece from its own start to its end.
// The file's timestamps do not begin at 0, and its name holds a quote and a
// space.
TEST_F(Export, ClipsOfOneFileKeepTheirPiecesInOneRunAndInSegments) {
    const fs::path odd_name = folder_ / "it's one file.mkv";
    fs::create_symlink(media_folder() / "colours_quarters.mkv", odd_name);
    MediaAsset asset = media_asset("q", "colours_quarters.mkv");
    asset.originalPath = odd_name.string();
    // (track start, source in, colour, heard): the file is red, green,
    // blue and yellow for 0.5 s each, with the tone in red and blue.
    struct Piece {
        double start;
        double source_in;
        Rgb colour;
        bool heard;
    };
    const std::vector<Piece> pieces = {
        {0.0, 1.5, yellow, false}, {0.5, 1.0, blue, true}, {1.0, 0.5, green, false},
        {1.5, 0.0, red, true},     {2.0, 0.0, red, true},  {2.5, 0.5, green, false},
    };
    std::vector<Clip> clips;
    for (const Piece& piece : pieces)
        clips.push_back(clip("q", piece.start, piece.start + 0.5, piece.source_in, piece.source_in + 0.5));
    const VideoProject p = project(160, 120, {asset}, {video_track(0, clips), audio_track(0, clips)});

    for (const std::size_t most_pictures : {pictures_per_segment, std::size_t{1}}) {
    SCOPED_TRACE("pictures per segment: " + std::to_string(most_pictures));
    export_and_check_container(p, 3, "h264", most_pictures);
    const std::vector<DecodedFrame> frames = all_frames(output_, 160, 120);
    ASSERT_NEAR(static_cast<double>(frames.size()), 90, 1);
    for (const Piece& piece : pieces) {
        const int first = static_cast<int>(std::lround(piece.start * 30));
        // The file's sound begins 21 ms before its picture, and times in the
        // file count from there: at a piece's first frame the colour before
        // it is still on screen for 21 ms. From the second frame on, the
        // piece's own colour shows.
        for (const int frame : {first + 1, first + 14}) {
            EXPECT_TRUE(near(frames[static_cast<std::size_t>(frame)].at(80, 60), piece.colour))
                << "frame " << frame << ": " << frames[static_cast<std::size_t>(frame)].at(80, 60);
        }
        const double loudness = loudness_at(output_, piece.start + 0.1, 0.3);
        if (piece.heard)
            EXPECT_GT(loudness, 0.03) << "clip at " << piece.start;
        else
            EXPECT_LT(loudness, 0.01) << "clip at " << piece.start;
    }
    }
}

// A mono clip before a stereo clip on one audio track: the export is
// stereo, and the mono sound is heard on both channels.
TEST_F(Export, MonoBeforeStereoStaysStereo) {
    const VideoProject p = project(160, 120, {media_asset("m", "tone_mono.mp3"), media_asset("w", "tone_stereo.wav")},
                                   {audio_track(0, {clip("m", 0, 1), clip("w", 1, 2)})});
    export_and_check_container(p, 2);
    EXPECT_EQ(probe(output_).audio.at("channels"), "2");
    for (int channel : {0, 1}) {
        EXPECT_GT(loudness_at(output_, 0.4, 0.2, channel), 0.03) << "channel " << channel;
        EXPECT_GT(loudness_at(output_, 1.4, 0.2, channel), 0.03) << "channel " << channel;
    }
}

}  // namespace
}  // namespace tavelmoor
