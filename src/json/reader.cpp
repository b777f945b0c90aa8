/*
 * Turns fault offsets into line and column text and holds the fault helpers that the reading
 * primitives share. Each fail helper stores a message and a byte offset in r.fault and returns
 * false, so callers return its result directly and the first fault ends the reading. The message
 * chosen depends on whether the cursor has passed the end of the text. fail_invalid_type reads the
 * unexpected value before naming it, so a malformed value reports its own syntax fault rather than
 * a type fault.
 */
#include "json/reader.h"

#include <algorithm>
#include <cstdint>

#include "json/describe.h"

namespace tavelmoor::json {

Location locate(std::string_view text, std::size_t end) {
    const std::string_view before = text.substr(0, std::min(end, text.size()));
    const std::size_t last_feed = before.rfind('\n');
    return Location{
        .line = 1 + static_cast<std::uint64_t>(std::count(before.begin(), before.end(), '\n')),
        .column = last_feed == std::string_view::npos ? before.size() : before.size() - last_feed - 1,
    };
}

std::string fault_text(std::string_view text, const Fault& fault) {
    const Location at = locate(text, fault.end);
    return fault.message + " at line " + std::to_string(at.line) + " column " + std::to_string(at.column);
}

bool fail(Reader& r, std::string message, std::size_t end) {
    r.fault.message = std::move(message);
    r.fault.end = end;
    return false;
}

bool fail_between_members(Reader& r, const Brackets& brackets) {
    if (r.pos >= r.text.size()) return fail_at_end(r, brackets.eof_message);
    return fail_here(r, brackets.comma_message);
}

bool fail_after_comma(Reader& r) {
    // Only the end of text or the closing bracket reach here, since step_to_member takes any other
    // byte after a comma as a member.
    if (r.pos >= r.text.size()) return fail_at_end(r, "EOF while parsing a value");
    return fail_here(r, "trailing comma");
}

bool fail_colon(Reader& r) {
    if (r.pos >= r.text.size()) return fail_at_end(r, "EOF while parsing an object");
    return fail_here(r, "expected `:`");
}

// The caller has checked the first letter. A word cut off by the end of text fails as EOF, and a
// wrong letter is placed on itself.
bool read_literal(Reader& r, std::string_view word) {
    for (const char expected : word) {
        if (r.pos >= r.text.size()) return fail_at_end(r, "EOF while parsing a value");
        if (r.text[r.pos] != expected) return fail_here(r, "expected ident");
        ++r.pos;
    }
    return true;
}

namespace {

// Reads the value under the cursor far enough to name it. Arrays and
// objects are recognised by their bracket and not consumed.
bool describe_found(Reader& r, std::string& out) {
    switch (peek_after_whitespace(r)) {
    case -1:
        return fail_at_end(r, "EOF while parsing a value");
    case '"': {
        std::string_view text;
        if (!read_string(r, text)) return false;
        out = describe_string(text);
        return true;
    }
    case 't':
        out = "boolean `true`";
        return read_literal(r, "true");
    case 'f':
        out = "boolean `false`";
        return read_literal(r, "false");
    case 'n':
        out = "null";
        return read_literal(r, "null");
    case '[':
        out = "sequence";
        return true;
    case '{':
        out = "map";
        return true;
    case '-': case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
        Number number;
        if (!read_number(r, number)) return false;
        out = describe_number(number);
        return true;
    }
    default:
        return fail_here(r, "expected value");
    }
}

}  // namespace

bool fail_invalid_type(Reader& r, std::string_view expected) {
    std::string found;
    if (!describe_found(r, found)) return false;
    std::string message = "invalid type: ";
    message += found;
    message += ", expected ";
    message += expected;
    // For a scalar this places the fault at its last byte. An array or object is not consumed, so
    // the fault lands on the byte before its bracket.
    return fail_behind(r, std::move(message));
}

}  // namespace tavelmoor::json
