// Reading tool output as UTF-8: every maximal invalid sequence becomes one
// U+FFFD and valid text passes unchanged.

#include "text/utf8_lossy.h"

#include <gtest/gtest.h>

namespace tavelmoor {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSequenceOnce) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes, text;
    };
    const Case cases[] = {
        {"plain ascii\n", "plain ascii\n"},
        {"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x8E\xAC", "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x8E\xAC"},
        {"a\xFF" "b", "a" + r + "b"},
        {"\xE2\x82" "a", r + "a"},          // a cut three-byte character
        {"\xE2\x82", r},                   // ... at the end
        {"\xF0\x9F\x8E", r},               // a cut four-byte character
        {"\xF0\x80\x80", r + r + r},       // overlong: F0 must be followed by 90..BF
        {"\xC0\xAF", r + r},               // overlong two-byte form
        {"\xED\xA0\x80", r + r + r},       // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
        {"\x80\xBF", r + r},               // stray continuation bytes
        {std::string("nul\0in", 6), std::string("nul\0in", 6)},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_lossy(c.bytes), c.text);
}

}  // namespace
}  // namespace tavelmoor
