/*
 * Parses a float from text under stricter rules than from_chars alone. It accepts an optional
 * sign, then inf, infinity or nan in any case, or a decimal that is_decimal accepts as a whole.
 * from_chars then converts the decimal. When from_chars reports out of range, the magnitude that
 * is_decimal worked out decides between infinity and zero.
 */
#include "float_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tavelmoor {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// Digits, an optional point and more digits (at least one digit in all),
// then optionally e or E, a sign and at least one digit. Also gives the
// decimal magnitude of the first significant digit, for out-of-range values.
bool is_decimal(std::string_view text, long* magnitude) {
    std::size_t i = 0;
    std::size_t digits = 0;
    long position = 0;  // decimal exponent of the digit at i
    bool significant = false;
    long first = 0;
    std::size_t integer_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++integer_digits;
    // The leftmost integer digit has decimal exponent integer_digits - 1, and each step right
    // lowers it by one. In "0012" the first significant digit, 1, gets position 1.
    position = static_cast<long>(integer_digits) - 1;
    for (std::size_t k = 0; k < integer_digits; ++k, --position)
        if (!significant && text[k] != '0') significant = true, first = position;
    digits += integer_digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        position = -1;
        while (i < text.size() && is_digit(text[i])) {
            if (!significant && text[i] != '0') significant = true, first = position;
            ++i, ++digits, --position;
        }
    }
    if (digits == 0) return false;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        std::size_t start = i;
        while (i < text.size() && is_digit(text[i])) {
            // Once the exponent reaches 1,000,000, further digits are ignored, so the long cannot
            // overflow while the value still reads as far out of range.
            if (exponent < 1'000'000) exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (i == start) return false;
        if (negative) exponent = -exponent;
    }
    *magnitude = significant ? first + exponent : std::numeric_limits<long>::min();
    return i == text.size();
}

}  // namespace

std::optional<double> read_float(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    double sign = negative ? -1.0 : 1.0;
    // The sign is removed before this check, so -inf and +Infinity are accepted; a NaN is returned
    // without the sign.
    if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity"))
        return sign * std::numeric_limits<double>::infinity();
    if (equals_ignoring_case(text, "nan")) return std::numeric_limits<double>::quiet_NaN();
    long magnitude = 0;
    if (!is_decimal(text, &magnitude)) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error == std::errc::result_out_of_range)
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return sign * value;
}

}  // namespace tavelmoor
