/*
 * Checks that encoder_args picks libx265 only for the exact codec text "h265" and libx264 for
 * anything else, including other cases, spaces or an empty string. It maps quality "low", "high",
 * "source" and "medium" to rate factors 28, 20, 16 and 23, and any other quality text to 20, while
 * the rest of the argument list stays fixed.
 */
#include "render/encoder_args.h"

#include <gtest/gtest.h>

namespace tavelmoor {
namespace {

struct Case {
    std::string quality;
    std::string codec;
    std::string encoder;
    std::string crf;
};

TEST(EncoderArgs, ChoosesEncoderAndRateFactorByExactText) {
    const Case cases[] = {
        {"low", "h265", "libx265", "28"},
        {"high", "h264", "libx264", "20"},
        {"source", "h264", "libx264", "16"},
        {"medium", "h264", "libx264", "23"},
        {"low", "H265", "libx264", "28"},
        {"low", " h265", "libx264", "28"},
        {"low", "h265 ", "libx264", "28"},
        {"low", "", "libx264", "28"},
        {"Low", "h264", "libx264", "20"},
        {"", "h264", "libx264", "20"},
        {"ultra", "vp9", "libx264", "20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality + "/" + c.codec);
        const std::vector<std::string> expected = {"-c:v", c.encoder, "-preset", "medium", "-crf", c.crf,
                                                   "-c:a", "aac", "-b:a", "192k"};
        EXPECT_EQ(encoder_args(c.quality, c.codec), expected);
    }
}

}  // namespace
}  // namespace tavelmoor
