#include <cstdint>

#include "json/reader.h"
#include "json/string_scan.h"
#include "json/utf8.h"

namespace tavelmoor::json {
namespace {

constexpr const char* control_message = "control character (\\u0000-\\u001F) found while parsing a string";

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hex digits after "\u"; a bad digit is placed at the last of the
// four positions.
bool read_hex4(Reader& r, std::uint32_t& out) {
    if (r.text.size() - r.pos < 4) {
        r.pos = r.text.size();
        return fail_at_end(r, "EOF while parsing a string");
    }
    std::uint32_t value = 0;
    bool valid = true;
    // All four digits are read before the check, so the cursor always moves by four and a bad
    // digit is placed at the fourth. The mask digit & 0xF keeps a -1 out of the bits of the
    // discarded value.
    for (int k = 0; k < 4; ++k) {
        const int digit = hex_digit(r.text[r.pos + k]);
        valid = valid && digit >= 0;
        value = value << 4 | static_cast<std::uint32_t>(digit & 0xF);
    }
    r.pos += 4;
    if (!valid) return fail_behind(r, "invalid escape");
    out = value;
    return true;
}

bool is_leading_surrogate(std::uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_trailing_surrogate(std::uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The "\u" escape after its "u": one code unit, or a surrogate pair.
bool read_unicode_escape(Reader& r, std::string& out) {
    std::uint32_t unit = 0;
    if (!read_hex4(r, unit)) return false;
    // A trailing surrogate that stands first fails at once.
    if (is_trailing_surrogate(unit)) return fail_behind(r, "lone leading surrogate in hex escape");
    if (!is_leading_surrogate(unit)) {
        append_utf8(out, unit);
        return true;
    }
    for (const char expected : {'\\', 'u'}) {
        if (r.pos >= r.text.size()) return fail_at_end(r, "EOF while parsing a string");
        if (r.text[r.pos] != expected) return fail_here(r, "unexpected end of hex escape");
        ++r.pos;
    }
    std::uint32_t trailing = 0;
    if (!read_hex4(r, trailing)) return false;
    if (!is_trailing_surrogate(trailing)) return fail_behind(r, "lone leading surrogate in hex escape");
    append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (trailing - 0xDC00));
    return true;
}

// The escape after its backslash. With `out` null it is only checked, and
// any four hex digits pass.
bool read_escape(Reader& r, std::string* out) {
    if (r.pos >= r.text.size()) return fail_at_end(r, "EOF while parsing a string");
    // The cursor passes the letter before it is checked, so fail_behind places an unknown letter
    // on itself.
    const char letter = r.text[r.pos++];
    char resolved = 0;
    switch (letter) {
    case '"': resolved = '"'; break;
    case '\\': resolved = '\\'; break;
    case '/': resolved = '/'; break;
    case 'b': resolved = '\b'; break;
    case 'f': resolved = '\f'; break;
    case 'n': resolved = '\n'; break;
    case 'r': resolved = '\r'; break;
    case 't': resolved = '\t'; break;
    case 'u': {
        if (out != nullptr) return read_unicode_escape(r, *out);
        std::uint32_t ignored = 0;
        return read_hex4(r, ignored);
    }
    default:
        return fail_behind(r, "invalid escape");
    }
    if (out != nullptr) *out += resolved;
    return true;
}

// Walks a string from after its opening quote to after its closing quote;
// with `out` it resolves the escapes into it.
bool walk_string(Reader& r, std::string* out) {
    const char* const s = r.text.data();
    const std::size_t n = r.text.size();
    for (;;) {
        const std::size_t stop = find_string_stop(s, r.pos, n);
        if (out != nullptr) out->append(s + r.pos, stop - r.pos);
        r.pos = stop;
        if (stop == n) return fail_at_end(r, "EOF while parsing a string");
        const char c = s[stop];
        if (c == '"') {
            ++r.pos;
            return true;
        }
        // Besides a quote or a backslash, only a byte below 0x20 stops the run.
        if (c != '\\') return fail_here(r, control_message);
        ++r.pos;
        if (!read_escape(r, out)) return false;
    }
}

}  // namespace

bool read_escaped_string(Reader& r, std::size_t stop, std::string_view& out) {
    const std::size_t begin = r.pos + 1;
    r.scratch.assign(r.text.data() + begin, stop - begin);
    r.pos = stop;
    if (!walk_string(r, &r.scratch)) return false;
    // The view holds only until the next escaped string reuses r.scratch.
    out = r.scratch;
    return true;
}

bool skip_string(Reader& r) {
    ++r.pos;
    return walk_string(r, nullptr);
}

}  // namespace tavelmoor::json
