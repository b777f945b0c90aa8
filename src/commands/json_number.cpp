/*
 * Writes a double as JSON text: non-finite values become null, and the rest go through
 * std::to_chars in its shortest round-trip form.
 */
#include "commands/json_number.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tavelmoor {

void append_json_number(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Thirty-two characters hold any shortest form of a double, such as -2.2250738585072014e-308.
    std::array<char, 32> buffer;
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

}  // namespace tavelmoor
