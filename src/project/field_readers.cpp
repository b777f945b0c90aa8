/*
 * Holds the shared wrong-kind error of the field readers and the u32 reader, which takes only JSON
 * integers from 0 to 4294967295.
 */
#include "project/field_readers.h"

#include <limits>

#include "json/describe.h"

namespace tavelmoor {

bool fail_field(json::Reader& r, const char* expected) {
    if (r.pos >= r.text.size()) return json::fail_at_end(r, "EOF while parsing a value");
    return json::fail_invalid_type(r, expected);
}

bool read_u32(json::Reader& r, std::uint32_t& out) {
    const int c = json::peek_after_whitespace(r);
    if (c != '-' && !json::is_digit(static_cast<char>(c))) return fail_field(r, "u32");
    json::Number number;
    if (!json::read_number(r, number)) return false;
    if (number.kind == json::Number::Kind::unsigned_integer && number.u <= std::numeric_limits<std::uint32_t>::max()) {
        out = static_cast<std::uint32_t>(number.u);
        return true;
    }
    // A fractional number such as 1.5 is the wrong type, while an integer that is negative or
    // above 4294967295 is the wrong value.
    const char* error = number.kind == json::Number::Kind::floating ? "invalid type: " : "invalid value: ";
    return json::fail_behind(r, error + json::describe_number(number) + ", expected u32");
}

}  // namespace tavelmoor
