#include "json/describe.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "json/utf8.h"

namespace tavelmoor::json {
namespace {

// Decodes one UTF-8 character at `i`; an invalid sequence gives U+FFFD and
// one byte.
std::uint32_t decode_utf8(std::string_view s, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    int length = 0;
    std::uint32_t cp = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, so the range begins at 0xC2;
    // leads from 0xF5 up are rejected.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A truncated sequence advances one byte, like every invalid one, so the loop always moves
    // forward and the following bytes are decoded on their own.
    if (s.size() - i < static_cast<std::size_t>(length)) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = cp << 6 | (next & 0x3F);
    }
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return cp;
}

// Characters written as \u{...}: controls and the invisible format
// characters.
bool is_invisible(std::uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF ||
           (cp >= 0xFFF9 && cp <= 0xFFFB) || cp == 0xFFFE || cp == 0xFFFF;
}

}  // namespace

std::string describe_string(std::string_view text) {
    std::string out = "string \"";
    out.reserve(text.size() + 10);
    for (std::size_t i = 0; i < text.size();) {
        const std::uint32_t cp = decode_utf8(text, i);
        switch (cp) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case 0: out += "\\0"; break;
        default:
            if (is_invisible(cp)) {
                char digits[8];
                const auto end = std::to_chars(digits, digits + sizeof digits, cp, 16).ptr;
                out += "\\u{";
                out.append(digits, end);
                out += '}';
            } else {
                append_utf8(out, cp);
            }
        }
    }
    out += '"';
    return out;
}

std::string format_float(double value) {
    char buffer[64];
    const double magnitude = std::fabs(value);
    if (magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e16)) {
        char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
        std::string out(buffer, end);
        // Fixed notation of an integral value has no point, so 1920 becomes 1920.0.
        if (out.find('.') == std::string::npos) out += ".0";
        return out;
    }
    char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    // to_chars writes at least two exponent digits ("1.5e-07"); drop the
    // leading zeros of the exponent.
    std::string out(buffer, end);
    const std::size_t e = out.find('e');
    // first is the first exponent digit after the sign. Its leading zeros are dropped but the last
    // digit is kept, so 1.5e-07 becomes 1.5e-7 and 1e+20 keeps both digits.
    std::size_t first = e + 2;
    std::size_t digit = first;
    while (digit + 1 < out.size() && out[digit] == '0') ++digit;
    out.erase(first, digit - first);
    return out;
}

std::string describe_number(const Number& number) {
    switch (number.kind) {
    case Number::Kind::unsigned_integer:
        return "integer `" + std::to_string(number.u) + "`";
    case Number::Kind::negative_integer:
        return "integer `" + std::to_string(number.i) + "`";
    case Number::Kind::floating:
        break;
    }
    // Integers print without a point, while a float shows either a point or an exponent, so 1 and
    // 1.0 are told apart.
    return "floating point `" + format_float(number.f) + "`";
}

}  // namespace tavelmoor::json
