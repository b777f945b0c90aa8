#pragma once
// The syntax layer shared by the project reader and the generic value: one
// reading state over a JSON text, and the primitives that read or skip one
// token from it. Every primitive returns false on a fault and leaves the
// fault (its text and place) in the state; the first fault ends the reading.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/string_scan.h"
#include "json/value.h"

namespace tavelmoor::json {

// A fault and where it was found: `end` counts the bytes from the start of
// the text up to and including the byte the fault is placed at.
struct Fault {
    std::string message;
    std::size_t end = 0;
};

inline constexpr int nesting_budget = 128;

struct Reader {
    std::string_view text;
    std::size_t pos = 0;
    // Records, lists and generic arrays and objects each take one level
    // while they are open; skipped values take none.
    int depth_left = nesting_budget;
    // Strings with escapes are assembled here.
    std::string scratch;
    // The open brackets of a value being skipped.
    std::string skip_stack;
    // The length of a list that a reader keeps for sizing the next list of
    // its kind (the project reader: the clips of the last track).
    std::size_t list_length_hint = 0;
    Fault fault;
};

// Line from 1 and column in bytes of the byte at which a fault ending at
// `end` is placed.
struct Location {
    std::uint64_t line = 1;
    std::uint64_t column = 0;
};
Location locate(std::string_view text, std::size_t end);

// "{message} at line {line} column {column}" for a fault in `text`.
std::string fault_text(std::string_view text, const Fault& fault);

bool fail(Reader& r, std::string message, std::size_t end);
// Placed at the byte under the cursor (the last byte at the end of the text).
inline bool fail_here(Reader& r, std::string message) {
    return fail(r, std::move(message), std::min(r.pos + 1, r.text.size()));
}
// Placed at the last byte already consumed.
inline bool fail_behind(Reader& r, std::string message) { return fail(r, std::move(message), r.pos); }
inline bool fail_at_end(Reader& r, std::string message) { return fail(r, std::move(message), r.text.size()); }

inline bool is_whitespace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The next byte after whitespace, or -1 at the end of the text.
inline int peek_after_whitespace(Reader& r) {
    const std::size_t n = r.text.size();
    while (r.pos < n) {
        const char c = r.text[r.pos];
        if (!is_whitespace(c)) return static_cast<unsigned char>(c);
        ++r.pos;
    }
    return -1;
}

// Opens one level of the nesting budget at the "[" or "{" under the cursor.
inline bool enter_nesting(Reader& r) {
    if (--r.depth_left == 0) return fail_here(r, "recursion limit exceeded");
    return true;
}
inline void leave_nesting(Reader& r) { ++r.depth_left; }

// The punctuation of an open array or object being read (not skipped).
struct Brackets {
    char close;
    const char* eof_message;
    const char* comma_message;
};
inline constexpr Brackets list_brackets{']', "EOF while parsing a list", "expected `,` or `]`"};
inline constexpr Brackets object_brackets{'}', "EOF while parsing an object", "expected `,` or `}`"};

enum class Step { member, close, fault };

// The faults of step_to_member: no comma where one must stand, and no
// member after a comma.
bool fail_between_members(Reader& r, const Brackets& brackets);
bool fail_after_comma(Reader& r);

// Moves to the next element or entry: past whitespace and, before every
// one but the first, past its comma. `close` leaves the closing bracket
// under the cursor; `member` leaves the cursor on the member's first byte.
inline Step step_to_member(Reader& r, bool first, const Brackets& brackets) {
    int c = peek_after_whitespace(r);
    if (c == brackets.close) return Step::close;
    if (first && c != -1) return Step::member;
    if (c != ',') return fail_between_members(r, brackets), Step::fault;
    ++r.pos;
    c = peek_after_whitespace(r);
    if (c != -1 && c != brackets.close) return Step::member;
    return fail_after_comma(r), Step::fault;
}

bool fail_colon(Reader& r);

// Whitespace and the ":" after an object key.
inline bool read_colon(Reader& r) {
    if (peek_after_whitespace(r) == ':') {
        ++r.pos;
        return true;
    }
    return fail_colon(r);
}

// read_string from the first byte that ends the string's plain run.
bool read_escaped_string(Reader& r, std::size_t stop, std::string_view& out);

// The cursor stands on the opening quote. `out` views the text itself when
// the string holds no escape, else the scratch buffer (valid until the next
// string is read).
inline bool read_string(Reader& r, std::string_view& out) {
    const char* const s = r.text.data();
    const std::size_t n = r.text.size();
    const std::size_t begin = r.pos + 1;
    const std::size_t stop = find_string_stop(s, begin, n);
    if (stop == n || s[stop] != '"') return read_escaped_string(r, stop, out);
    out = std::string_view(s + begin, stop - begin);
    r.pos = stop + 1;
    return true;
}

// Passes over a string without resolving it; any "\u" escape with four
// hex digits is taken, paired or not.
bool skip_string(Reader& r);

// The shape of a number as written, checked against the JSON grammar.
struct NumberSpan {
    std::size_t begin = 0;   // the "-" or first digit
    std::size_t digits = 0;  // the first digit of the integer part
    std::size_t integer_end = 0;
    bool negative = false;
    bool integer_form = true;  // neither fraction nor exponent
    // The value as significand * 10^exponent; the significand is exact
    // while `short_form` holds (at most 19 digits in all).
    std::uint64_t significand = 0;
    std::int64_t exponent = 0;
    bool short_form = true;
};

// The cursor stands on a "-" or a digit; it ends after the number.
bool scan_number(Reader& r, NumberSpan& out);


// Scans a number and converts it: a plain integer within the 64-bit range
// keeps its kind, -0 and everything else become a double.
bool read_number(Reader& r, Number& out);

// Significands up to 19 digits fit 64 bits; from 2^53 on a double cannot
// hold them exactly.
inline constexpr int max_short_digits = 19;
inline constexpr std::uint64_t max_exact_significand = std::uint64_t{1} << 53;
// Powers of ten that a double holds exactly.
inline constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Takes the digits at `p` into `significand`.
inline const char* take_digits(const char* p, const char* end, std::uint64_t& significand) {
    for (; p < end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit > 9) break;
        significand = significand * 10 + digit;
    }
    return p;
}

// read_number, as the nearest double.
bool read_double_general(Reader& r, double& out);

// Reads a number as the nearest double; plain decimals such as 12.5 take a
// short path here.
inline bool read_double(Reader& r, double& out) {
    const char* const s = r.text.data();
    const char* const end = s + r.text.size();
    const char* p = s + r.pos;
    const bool negative = *p == '-';
    p += negative;
    const char* const digits = p;
    std::uint64_t significand = 0;
    if (p < end && *p == '0') {
        ++p;
    } else {
        p = take_digits(p, end, significand);
    }
    const std::ptrdiff_t integer_digits = p - digits;
    std::ptrdiff_t fraction_digits = 0;
    const bool point = integer_digits > 0 && p < end && *p == '.';
    if (point) {
        const char* const fraction = ++p;
        p = take_digits(p, end, significand);
        fraction_digits = p - fraction;
    }
    // Anything else (an exponent, a malformed number, many digits) takes the
    // general path, which also names the faults.
    const bool plain = integer_digits > 0 && (!point || fraction_digits > 0) &&
                       (p == end || (*p != 'e' && *p != 'E' && !is_digit(*p))) &&
                       integer_digits + fraction_digits <= max_short_digits;
    if (!plain) return read_double_general(r, out);
    if (significand <= max_exact_significand && fraction_digits <= 22) {
        // Both factors are exact doubles, so one division rounds correctly;
        // an integer needs none.
        double value = static_cast<double>(significand);
        if (fraction_digits > 0) value /= exact_powers_of_ten[fraction_digits];
        out = negative ? -value : value;
    } else {
        // Full-precision decimals such as 3.3333333333333335. The text is a
        // valid number of at most 19 digits without exponent, so it cannot
        // be out of range.
        std::from_chars(s + r.pos, p, out);
    }
    r.pos = static_cast<std::size_t>(p - s);
    return true;
}

// The cursor stands on the first letter of `word` ("true", "false", "null").
bool read_literal(Reader& r, std::string_view word);

// Validates the value after the cursor and passes over it without storing
// it; nested arrays and objects of any depth, without recursion.
bool skip_value(Reader& r);

// Fails with "invalid type: {found}, expected {expected}" for the value
// under the cursor, read to its end first so that a malformed one fails with
// its own syntax error. Always returns false.
bool fail_invalid_type(Reader& r, std::string_view expected);

}  // namespace tavelmoor::json
