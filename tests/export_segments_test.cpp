// An export in segments shows and sounds exactly what the same project
// rendered in one FFmpeg run does: every frame at its place, every sample of
// the sound, across cuts that part clips, fades, gaps, stacked tracks and
// text overlays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "export_fixture.h"
#include "render_project_builders.h"

namespace tavelmoor {
namespace {

using namespace testing;

// Mean absolute difference of two frames' bytes.
double difference(const DecodedFrame& a, const DecodedFrame& b) {
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i)
        sum += std::abs(static_cast<int>(static_cast<unsigned char>(a.rgb[i])) -
                        static_cast<int>(static_cast<unsigned char>(b.rgb[i])));
    return sum / static_cast<double>(a.rgb.size());
}

std::vector<std::int16_t> sound_of(const fs::path& file) {
    const std::string bytes =
        run_for_output({ffmpeg, "-v", "error", "-i", file.string(), "-vn", "-f", "s16le", "-ac", "2", "-ar", "48000", "-"});
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

TEST_F(Export, InSegmentsEveryFrameAndSampleIsWhereOneRunPutsIt) {
    // A moving test pattern, so that each frame differs from its neighbours.
    const MediaAsset pattern = media_asset("p", "pattern_1080p30.mp4");
    const MediaAsset red = media_asset("r", "red_720p25.mp4");
    const MediaAsset tone = media_asset("t", "tone_stereo.wav");
    Clip first = clip("p", 0, 0.6, 1.0, 1.6);
    first.textOverlays = {overlay("title", "Title", 0.2, 1.4)};  // outlasts its clip across cuts
    Clip faded = with_transition(clip("p", 0.6, 1.3, 0.2, 0.9), 0.3);
    Clip after_gap = clip("p", 1.5, 2.5, 0.5, 1.5);
    after_gap.colorCorrection.brightness = 0.1;
    Clip above = clip("r", 0.9, 1.9, 0.1, 1.1);
    const VideoProject p = project(
        320, 180, {pattern, red, tone},
        {video_track(0, {first, faded, after_gap}), video_track(1, {above}),
         audio_track(0, {with_volume(clip("r", 0.1, 1.2, 0.3, 1.4), 0.7), clip("t", 1.2, 2.5, 0.1, 1.4)})});

    export_and_check_container(p, 2.5);
    const std::vector<DecodedFrame> whole = all_frames(output_, 80, 45);
    const std::vector<std::int16_t> whole_sound = sound_of(output_);
    fs::rename(output_, folder_ / "whole.mp4");
    // One clip picture per segment: cuts at nearly every border.
    export_and_check_container(p, 2.5, "h264", 1);
    const std::vector<DecodedFrame> parts = all_frames(output_, 80, 45);
    const std::vector<std::int16_t> parts_sound = sound_of(output_);

    ASSERT_EQ(whole.size(), 75u);
    ASSERT_EQ(parts.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const double same = difference(parts[i], whole[i]);
        EXPECT_LT(same, 4) << "frame " << i;
        // The frame is the one at its place, not a neighbour of it.
        for (const std::size_t other : {i - 1, i + 1})
            if (other < whole.size() && difference(whole[other], whole[i]) > 3 * same + 1)
                EXPECT_LT(same, difference(parts[i], whole[other])) << "frame " << i << " against " << other;
    }

    // The sound goes through the encoder once in both: what comes out is the
    // same, sample for sample, give or take the encoder's rounding.
    ASSERT_NEAR(static_cast<double>(parts_sound.size()), static_cast<double>(whole_sound.size()), 2 * 1024 * 2);
    double signal = 0, error = 0;
    for (std::size_t i = 0; i < std::min(parts_sound.size(), whole_sound.size()); ++i) {
        signal += static_cast<double>(whole_sound[i]) * whole_sound[i];
        const double d = static_cast<double>(parts_sound[i]) - whole_sound[i];
        error += d * d;
    }
    EXPECT_GT(signal, 0);
    EXPECT_LT(error, signal * 1e-4) << "the segments' sound differs from one run's";
}

}  // namespace
}  // namespace tavelmoor
