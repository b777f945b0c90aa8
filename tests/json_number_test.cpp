/*
 * Checks the JSON reader's number parsing against std::from_chars. Random decimal texts must come
 * back from read_double with the same bits, and with pos ending where the number ends. read_number
 * must report an integer kind only while the value fits in 64 bits, and a floating value
 * otherwise. Both tests build a Reader by hand, set its text, and inspect pos or the parsed value
 * afterwards.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>

#include "json/reader.h"

namespace tavelmoor::json {
namespace {

// What the short paths must agree with: the correctly rounded double of the
// text, as from_chars gives it.
double reference(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Builds texts in JSON's number grammar. An optional minus appears one time in four. Next come 0
// to 20 integer digits with a nonzero first digit, where 0 digits gives "0". A fraction of 1 to 24
// digits follows three times in four, and an e- or E+ exponent of 0 to 39 one time in eight; for
// example "-1234.05E+17".
std::string random_number(std::mt19937_64& random) {
    const auto digits = [&](int count, bool leading_nonzero) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            // Only the first digit of a part that needs a leading nonzero is drawn from 1..9;
            // every other digit, fraction digits included, is drawn from 0..9.
            out += static_cast<char>('0' + ((i == 0 && leading_nonzero) ? 1 + random() % 9 : random() % 10));
        }
        return out;
    };
    std::string text = random() % 4 == 0 ? "-" : "";
    // Up to 20 integer digits plus up to 24 fraction digits gives texts with far more significant
    // digits than a 64-bit integer holds exactly, so rounding is exercised.
    const int integer_digits = static_cast<int>(random() % 21);
    text += integer_digits == 0 ? "0" : digits(integer_digits, true);
    if (random() % 4 != 0) text += "." + digits(1 + static_cast<int>(random() % 24), false);
    if (random() % 8 == 0) text += (random() % 2 ? "e-" : "E+") + std::to_string(random() % 40);
    return text;
}

TEST(JsonNumber, ShortPathsRoundLikeTheGeneralOne) {
    std::mt19937_64 random(20260101);
    for (int i = 0; i < 200000; ++i) {
        // The trailing byte ends the number, and lets word reads run up to
        // the end of the text or stop short of it.
        const std::string number = random_number(random);
        const std::string text = number + (i % 2 ? "," : "");
        Reader r;
        r.text = text;
        double value = -1;
        ASSERT_TRUE(read_double(r, value)) << text;
        // pos must stop at the number's own length, before the comma when there is one and at the
        // end of the text when there is none.
        ASSERT_EQ(r.pos, number.size()) << text;
        // Comparing bits rather than doubles keeps -0.0 apart from 0.0, which == would treat as
        // equal.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(reference(number))) << text;
    }
}

TEST(JsonNumber, KeepsIntegerKindsWithinSixtyFourBits) {
    const struct {
        std::string text;
        Number::Kind kind;
    } cases[] = {
        {"0", Number::Kind::unsigned_integer},
        {"9999999999999999999", Number::Kind::unsigned_integer},
        {"18446744073709551615", Number::Kind::unsigned_integer},
        {"18446744073709551616", Number::Kind::floating},
        {"99999999999999999999", Number::Kind::floating},
        {"-1", Number::Kind::negative_integer},
        {"-9223372036854775808", Number::Kind::negative_integer},
        {"-9223372036854775809", Number::Kind::floating},
        {"-0", Number::Kind::floating},
        {"1.0", Number::Kind::floating},
        {"1e2", Number::Kind::floating},
    };
    for (const auto& c : cases) {
        Reader r;
        r.text = c.text;
        Number number;
        ASSERT_TRUE(read_number(r, number)) << c.text;
        EXPECT_EQ(number.kind, c.kind) << c.text;
        // Floating results must also round as from_chars does, and "-0" must keep its sign bit
        // rather than becoming an unsigned zero.
        if (number.kind == Number::Kind::floating) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(number.f), std::bit_cast<std::uint64_t>(reference(c.text))) << c.text;
        }
    }
}

}  // namespace
}  // namespace tavelmoor::json
