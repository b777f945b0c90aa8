/*
 * Parses a whole string as a double under a stricter grammar than from_chars alone allows.
 * read_float strips one sign and accepts the infinity and NaN words. is_decimal then checks the
 * digit grammar before from_chars converts the text. is_decimal also estimates the decimal
 * exponent, so that a range error can be told apart as overflow or underflow.
 */
#include "commands/float_text.h"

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
        // Only the text is lowered; the word must already be in lower case.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

std::string_view take_digits(std::string_view text, std::size_t& i) {
    std::size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return text.substr(start, i - start);
}

// Digits, an optional point and more digits (at least one digit in all),
// then optionally e or E, a sign and at least one digit. Also gives the
// decimal exponent of the first significant digit, for out-of-range values.
bool is_decimal(std::string_view text, long* magnitude) {
    std::size_t i = 0;
    std::string_view integer = take_digits(text, i);
    std::string_view fraction;
    // The pre-increment skips the point before the fraction digits are taken.
    if (i < text.size() && text[i] == '.') fraction = take_digits(text, ++i);
    if (integer.empty() && fraction.empty()) return false;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        std::string_view digits = take_digits(text, i);
        if (digits.empty()) return false;
        for (char c : digits)
            if (exponent < 1'000'000) exponent = exponent * 10 + (c - '0');
        if (negative) exponent = -exponent;
    }
    // The magnitude is the power of ten of the first non-zero digit. "123e2" gives 3-0-1+2 = 4,
    // that is 12300. "0.005" has no non-zero integer digit; its fraction starts with two zeros,
    // giving -2-1 = -3.
    if (std::size_t lead = integer.find_first_not_of('0'); lead != std::string_view::npos)
        *magnitude = static_cast<long>(integer.size() - lead) - 1 + exponent;
    else if (std::size_t zeros = fraction.find_first_not_of('0'); zeros != std::string_view::npos)
        *magnitude = -static_cast<long>(zeros) - 1 + exponent;
    else
        *magnitude = std::numeric_limits<long>::min();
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
    if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity"))
        return sign * std::numeric_limits<double>::infinity();
    // The sign is dropped for NaN.
    if (equals_ignoring_case(text, "nan")) return std::numeric_limits<double>::quiet_NaN();
    long magnitude = 0;
    if (!is_decimal(text, &magnitude)) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // from_chars reports a range error without giving a value, so the sign of magnitude chooses
    // between infinity and zero. For example, "1e400" has magnitude 400 and reads as infinity.
    if (error == std::errc::result_out_of_range)
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return sign * value;
}

}  // namespace tavelmoor
