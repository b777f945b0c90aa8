// Which files a clip list may read, and from where their timestamps begin:
// ffprobe's answer for containers that seek to the key frame before a time
// gives their start; every other container keeps one input per clip.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/media_start_time.h"

namespace tavelmoor {
namespace {

TEST(ListStart, OnlyIndexedContainersAndTheirStartTime) {
    struct Case {
        std::string output;
        std::optional<double> start;
    };
    const std::vector<Case> cases = {
        {"format_name=mov,mp4,m4a,3gp,3g2,mj2\nstart_time=0.000000\n", 0.0},
        {"format_name=matroska,webm\r\nstart_time=1.400000\r\n", 1.4},
        {"start_time=-0.021333\nformat_name=mov,mp4,m4a,3gp,3g2,mj2\n", -0.021333},
        {"format_name=matroska,webm\nstart_time=N/A\n", 0.0},
        {"format_name=matroska,webm\n", 0.0},
        {"format_name=mpegts\nstart_time=1.400000\n", std::nullopt},
        {"format_name=mpeg\nstart_time=0.529089\n", std::nullopt},
        {"format_name=ogg\nstart_time=0.000000\n", std::nullopt},
        {"format_name=matroska\nstart_time=0.000000\n", std::nullopt},
        {"format_name=matroska,webm\nstart_time=soon\n", std::nullopt},
        {"format_name=matroska,webm\nstart_time=inf\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(read_list_start(c.output), c.start) << c.output;
}

}  // namespace
}  // namespace tavelmoor
