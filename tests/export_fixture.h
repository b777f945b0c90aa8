#pragma once
// The fixture of the real-export tests: a folder per test, the export with
// the checks every export must pass, and colours sampled at chosen spots.

#include <gtest/gtest.h>

#include "export_media.h"

namespace tavelmoor::testing {

class Export : public ::testing::Test {
protected:
    void SetUp() override {
        media_folder();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / ("tavelmoor-export-test-" + std::to_string(::getpid())) / info->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        output_ = folder_ / "out.mp4";
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(folder_.parent_path());
    }

    // Exports and checks what every export must be: the codec, the size,
    // AAC sound and the project's total length.
    void export_and_check_container(const VideoProject& p, double total, const std::string& codec = "h264",
                                    std::optional<std::size_t> most_pictures = std::nullopt) {
        ASSERT_EQ(export_project(p, folder_, output_, most_pictures), "");
        const Probe info = probe(output_);
        EXPECT_EQ(info.video.at("codec_name"), codec);
        EXPECT_EQ(info.video.at("width"), std::to_string(p.resolution.width));
        EXPECT_EQ(info.video.at("height"), std::to_string(p.resolution.height));
        ASSERT_TRUE(info.audio.contains("codec_name"));
        EXPECT_EQ(info.audio.at("codec_name"), "aac");
        EXPECT_NEAR(info.duration, total, 0.05);
    }

    struct Spot {
        double seconds;
        int x, y;
        Rgb expected;
    };
    void expect_colours(const VideoProject& p, const std::vector<Spot>& spots) {
        for (const Spot& s : spots) {
            const DecodedFrame frame = frame_at(output_, s.seconds, p.resolution.width, p.resolution.height);
            EXPECT_TRUE(near(frame.at(s.x, s.y), s.expected))
                << "at " << s.seconds << " s (" << s.x << "," << s.y << "): " << frame.at(s.x, s.y)
                << ", expected " << s.expected;
        }
    }

    fs::path folder_;
    fs::path output_;
};


}  // namespace tavelmoor::testing
