#include "project/field_readers.h"

#include <limits>

#include "json/describe.h"

namespace tavelmoor {
namespace {

bool is_number_start(int c) { return c == '-' || (c >= '0' && c <= '9'); }

}  // namespace

bool read_text(json::Reader& r, std::string& out) {
    const int c = json::peek_after_whitespace(r);
    if (c == '"') {
        std::string_view text;
        if (!json::read_string(r, text)) return false;
        out.assign(text);
        return true;
    }
    if (c == -1) return json::fail_at_end(r, "EOF while parsing a value");
    return json::fail_invalid_type(r, "a string");
}

bool read_float(json::Reader& r, double& out) {
    const int c = json::peek_after_whitespace(r);
    if (is_number_start(c)) {
        json::Number number;
        if (!json::read_number(r, number)) return false;
        switch (number.kind) {
        case json::Number::Kind::unsigned_integer: out = static_cast<double>(number.u); break;
        case json::Number::Kind::negative_integer: out = static_cast<double>(number.i); break;
        case json::Number::Kind::floating: out = number.f; break;
        }
        return true;
    }
    if (c == -1) return json::fail_at_end(r, "EOF while parsing a value");
    return json::fail_invalid_type(r, "f64");
}

bool read_u32(json::Reader& r, std::uint32_t& out) {
    const int c = json::peek_after_whitespace(r);
    if (is_number_start(c)) {
        json::Number number;
        if (!json::read_number(r, number)) return false;
        if (number.kind == json::Number::Kind::unsigned_integer && number.u <= std::numeric_limits<std::uint32_t>::max()) {
            out = static_cast<std::uint32_t>(number.u);
            return true;
        }
        const char* error = number.kind == json::Number::Kind::floating ? "invalid type: " : "invalid value: ";
        return json::fail_behind(r, error + json::describe_number(number) + ", expected u32");
    }
    if (c == -1) return json::fail_at_end(r, "EOF while parsing a value");
    return json::fail_invalid_type(r, "u32");
}

bool read_bool(json::Reader& r, bool& out) {
    const int c = json::peek_after_whitespace(r);
    if (c == 't' || c == 'f') {
        out = c == 't';
        return json::read_literal(r, out ? "true" : "false");
    }
    if (c == -1) return json::fail_at_end(r, "EOF while parsing a value");
    return json::fail_invalid_type(r, "a boolean");
}

}  // namespace tavelmoor
