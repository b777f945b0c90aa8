#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "json/reader.h"

namespace tavelmoor::json {
namespace {

bool skip_digits_after(Reader& r) {
    const std::size_t n = r.text.size();
    if (r.pos >= n) return fail_at_end(r, "EOF while parsing a value");
    if (!is_digit(r.text[r.pos])) return fail_here(r, "invalid number");
    while (r.pos < n && is_digit(r.text[r.pos])) ++r.pos;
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
        for (; i < number.size(); ++i) exponent = std::min<std::int64_t>(exponent * 10 + (number[i] - '0'), 1'000'000'000'000);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

}  // namespace

bool scan_number(Reader& r, NumberSpan& out) {
    const char* const s = r.text.data();
    const std::size_t n = r.text.size();
    out.begin = r.pos;
    out.negative = s[r.pos] == '-';
    if (out.negative) {
        ++r.pos;
        if (r.pos >= n) return fail_at_end(r, "EOF while parsing a value");
    }
    out.digits = r.pos;
    const char first = s[r.pos];
    if (first == '0') {
        ++r.pos;
        if (r.pos < n && is_digit(s[r.pos])) return fail_here(r, "invalid number");
    } else if (first >= '1' && first <= '9') {
        ++r.pos;
        while (r.pos < n && is_digit(s[r.pos])) ++r.pos;
    } else {
        return fail_here(r, "invalid number");
    }
    out.integer_end = r.pos;
    out.integer_form = true;
    if (r.pos < n && s[r.pos] == '.') {
        out.integer_form = false;
        ++r.pos;
        if (!skip_digits_after(r)) return false;
    }
    if (r.pos < n && (s[r.pos] == 'e' || s[r.pos] == 'E')) {
        out.integer_form = false;
        ++r.pos;
        if (r.pos < n && (s[r.pos] == '+' || s[r.pos] == '-')) ++r.pos;
        if (!skip_digits_after(r)) return false;
    }
    return true;
}

bool read_number(Reader& r, Number& out) {
    NumberSpan span;
    if (!scan_number(r, span)) return false;
    const char* const s = r.text.data();
    if (span.integer_form && span.integer_end - span.digits <= 20) {
        std::uint64_t magnitude = 0;
        bool fits = true;
        for (std::size_t i = span.digits; i < span.integer_end; ++i) {
            fits = fits && !__builtin_mul_overflow(magnitude, 10, &magnitude) &&
                   !__builtin_add_overflow(magnitude, static_cast<std::uint64_t>(s[i] - '0'), &magnitude);
        }
        constexpr std::uint64_t most_negative = std::uint64_t{1} << 63;
        if (fits && !span.negative) {
            out = Number{Number::Kind::unsigned_integer, magnitude, 0, 0};
            return true;
        }
        if (fits && magnitude != 0 && magnitude <= most_negative) {
            out = Number{Number::Kind::negative_integer, 0, static_cast<std::int64_t>(0 - magnitude), 0};
            return true;
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(s + span.begin, s + r.pos, value);
    if (error == std::errc::result_out_of_range) {
        if (magnitude_overflows(r.text.substr(span.begin, r.pos - span.begin))) {
            return fail_behind(r, "number out of range");
        }
        value = span.negative ? -0.0 : 0.0;
    }
    out = Number{Number::Kind::floating, 0, 0, value};
    return true;
}

}  // namespace tavelmoor::json
