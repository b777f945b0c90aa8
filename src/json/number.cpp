/*
 * Reads a JSON number from a Reader in two passes. scan_number checks the grammar and records
 * where the sign, the integer digits and the end lie; it also gathers a significand and a decimal
 * exponent. read_number then picks the result: a 64-bit integer when the text has no point or
 * exponent and fits, a float from one exact multiply or divide when both parts are small, and
 * otherwise from_chars. magnitude_overflows decides whether an unrepresentable value is an error
 * or zero.
 */
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "json/reader.h"

namespace tavelmoor::json {
namespace {

// Digits after a point or an exponent letter; at least one must follow.
bool require_digit(Reader& r) {
    if (r.pos >= r.text.size()) return fail_at_end(r, "EOF while parsing a value");
    if (!is_digit(r.text[r.pos])) return fail_here(r, "invalid number");
    return true;
}

// A number from_chars could not represent is either too large or too small
// in magnitude; the decimal exponent of its first significant digit tells
// which. Too small reads as zero, as the nearest float.
bool magnitude_overflows(std::string_view number) {
    std::size_t i = number[0] == '-' ? 1 : 0;
    std::int64_t magnitude = 0;
    std::size_t integer_digits = 0;
    while (i < number.size() && is_digit(number[i])) ++integer_digits, ++i;
    // A lone 0 is the only zero integer part, since scan_number refuses leading zeros. For 0.001
    // the magnitude ends at -3.
    const bool integer_part_zero = integer_digits == 1 && number[i - 1] == '0';
    if (!integer_part_zero) {
        magnitude = static_cast<std::int64_t>(integer_digits) - 1;
    } else {
        magnitude = -1;
        if (i < number.size() && number[i] == '.') {
            ++i;
            while (i < number.size() && number[i] == '0') --magnitude, ++i;
        }
    }
    while (i < number.size() && number[i] != 'e' && number[i] != 'E') ++i;
    if (i < number.size()) {
        ++i;
        const bool negative = number[i] == '-';
        if (number[i] == '-' || number[i] == '+') ++i;
        std::int64_t exponent = 0;
        // Capping at 10^12 keeps the multiplication within 64 bits; the digits are not checked
        // again because scan_number already accepted them.
        for (; i < number.size(); ++i) exponent = std::min<std::int64_t>(exponent * 10 + (number[i] - '0'), 1'000'000'000'000);
        magnitude += negative ? -exponent : exponent;
    }
    // For example, 1e400 gives 0 + 400 > 0, an overflow, while 0.5e-400 gives -1 - 400 and reads
    // as zero.
    return magnitude > 0;
}

}  // namespace

bool scan_number(Reader& r, NumberSpan& out) {
    const char* const s = r.text.data();
    const char* const end = s + r.text.size();
    const char* p = s + r.pos;
    // The digits accumulate into the significand; it is exact while there
    // are at most 19 of them, counting those of the integer and fraction.
    std::uint64_t significand = 0;
    const auto digit_required = [&] {
        r.pos = static_cast<std::size_t>(p - s);
        return require_digit(r);
    };
    out.begin = r.pos;
    out.negative = *p == '-';
    if (out.negative) {
        ++p;
        if (p == end) return fail_at_end(r, "EOF while parsing a value");
    }
    // digits is the offset of the first integer digit, after any minus sign, so integer_end -
    // digits counts the integer digits.
    out.digits = static_cast<std::size_t>(p - s);
    if (*p == '0') {
        ++p;
        // A leading zero may not be followed by another digit, so 01 is refused at its second
        // digit.
        if (p < end && is_digit(*p)) {
            r.pos = static_cast<std::size_t>(p - s);
            return fail_here(r, "invalid number");
        }
    } else if (is_digit(*p)) {
        p = take_digits(p, end, significand);
    } else {
        r.pos = static_cast<std::size_t>(p - s);
        return fail_here(r, "invalid number");
    }
    out.integer_end = static_cast<std::size_t>(p - s);
    std::int64_t fraction_digits = 0;
    std::int64_t exponent = 0;
    out.integer_form = true;
    if (p < end && *p == '.') {
        out.integer_form = false;
        ++p;
        if (!digit_required()) return false;
        const char* const fraction = p;
        p = take_digits(p, end, significand);
        // Fraction digits lower the decimal exponent: for 12.34 the significand is 1234 and the
        // exponent is -2.
        fraction_digits = p - fraction;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        out.integer_form = false;
        ++p;
        const bool negative = p < end && *p == '-';
        if (p < end && (*p == '+' || *p == '-')) ++p;
        if (!digit_required()) return false;
        // The written exponent is capped at 10^9, far beyond any double, which keeps the later
        // subtraction within 64 bits.
        for (; p < end && is_digit(*p); ++p) exponent = std::min<std::int64_t>(exponent * 10 + (*p - '0'), 1'000'000'000);
        if (negative) exponent = -exponent;
    }
    r.pos = static_cast<std::size_t>(p - s);
    out.significand = significand;
    out.exponent = exponent - fraction_digits;
    // short_form holds when the integer and fraction digits together number at most
    // max_short_digits; only then is the significand used without rescanning.
    out.short_form = static_cast<std::int64_t>(out.integer_end - out.digits) + fraction_digits <= max_short_digits;
    return true;
}

bool read_number(Reader& r, Number& out) {
    NumberSpan span;
    if (!scan_number(r, span)) return false;
    const char* const s = r.text.data();
    // Text with more than 20 integer digits always takes the floating route.
    if (span.integer_form && span.integer_end - span.digits <= 20) {
        std::uint64_t magnitude = span.significand;
        bool fits = span.short_form;
        if (!fits) {  // 20 digits may still fit 64 bits
            magnitude = 0;
            fits = true;
            for (std::size_t i = span.digits; i < span.integer_end; ++i) {
                // For example, 18446744073709551615 fits, while 18446744073709551616 overflows on
                // the last addition and falls through to a float.
                fits = fits && !__builtin_mul_overflow(magnitude, 10, &magnitude) &&
                       !__builtin_add_overflow(magnitude, static_cast<std::uint64_t>(s[i] - '0'), &magnitude);
            }
        }
        constexpr std::uint64_t most_negative = std::uint64_t{1} << 63;
        if (fits && !span.negative) {
            out = Number{Number::Kind::unsigned_integer, magnitude, 0, 0};
            return true;
        }
        // A negative value fits down to -2^63, whose magnitude turns into INT64_MIN through the
        // unsigned subtraction. -0 has magnitude 0, so it is read as a float instead.
        if (fits && magnitude != 0 && magnitude <= most_negative) {
            out = Number{Number::Kind::negative_integer, 0, static_cast<std::int64_t>(0 - magnitude), 0};
            return true;
        }
    }
    double value = 0;
    // Powers of ten up to 10^22 are exact doubles, which bounds the exponent on both sides.
    if (span.short_form && span.significand <= max_exact_significand && span.exponent >= -22 && span.exponent <= 22) {
        // Both factors are exact doubles, so one operation rounds correctly.
        value = static_cast<double>(span.significand);
        value = span.exponent < 0 ? value / exact_powers_of_ten[-span.exponent] : value * exact_powers_of_ten[span.exponent];
        if (span.negative) value = -value;
    } else {
        const auto result = std::from_chars(s + span.begin, s + r.pos, value);
        if (result.ec == std::errc::result_out_of_range) {
            if (magnitude_overflows(r.text.substr(span.begin, r.pos - span.begin))) {
                return fail_behind(r, "number out of range");
            }
            // An underflow keeps its sign, so -1e-400 reads as -0.0.
            value = span.negative ? -0.0 : 0.0;
        }
    }
    out = Number{Number::Kind::floating, 0, 0, value};
    return true;
}


bool read_double_general(Reader& r, double& out) {
    Number number;
    if (!read_number(r, number)) return false;
    switch (number.kind) {
    case Number::Kind::unsigned_integer: out = static_cast<double>(number.u); break;
    case Number::Kind::negative_integer: out = static_cast<double>(number.i); break;
    case Number::Kind::floating: out = number.f; break;
    }
    return true;
}

}  // namespace tavelmoor::json
