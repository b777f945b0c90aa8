#include "render/number_format.h"

#include <charconv>

namespace tavelmoor {

std::string format_number(double value) {
    // The fixed format without a precision is the shortest round trip that
    // has no exponent; the largest double needs 309 digits, the smallest
    // subnormal 327 characters.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string format_count(std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace tavelmoor
