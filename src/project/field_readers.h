#pragma once
// The readers of the project document's field types: text, float, u32,
// bool, lists and optional values. Each skips leading whitespace, reads one
// value into `out` and returns true, or leaves the fault in the reader and
// returns false.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/reader.h"

namespace tavelmoor {

// The type error for a value of the wrong kind ("invalid type: {}, expected
// {expected}"), or "EOF while parsing a value" where none is left.
bool fail_field(json::Reader& r, const char* expected);

inline bool read_text(json::Reader& r, std::string& out) {
    std::string_view text;
    if (json::peek_after_whitespace(r) != '"') return fail_field(r, "a string");
    if (!json::read_string(r, text)) return false;
    out = std::string(text);  // one allocation of the exact size
    return true;
}

inline bool read_float(json::Reader& r, double& out) {
    const int c = json::peek_after_whitespace(r);
    if (c == '-' || json::is_digit(static_cast<char>(c))) return json::read_double(r, out);
    return fail_field(r, "f64");
}

bool read_u32(json::Reader& r, std::uint32_t& out);

inline bool read_bool(json::Reader& r, bool& out) {
    const int c = json::peek_after_whitespace(r);
    if (c != 't' && c != 'f') return fail_field(r, "a boolean");
    out = c == 't';
    return json::read_literal(r, out ? "true" : "false");
}

// A JSON array of elements, each read with `ReadElement`; it takes one level
// of the nesting budget while it is read.
template <class T, bool (*ReadElement)(json::Reader&, T&)>
bool read_list(json::Reader& r, std::vector<T>& out) {
    const int c = json::peek_after_whitespace(r);
    if (c == -1) return json::fail_at_end(r, "EOF while parsing a value");
    if (c != '[') return json::fail_invalid_type(r, "a sequence");
    if (!json::enter_nesting(r)) return false;
    ++r.pos;
    for (bool first = true;; first = false) {
        const json::Step step = json::step_to_member(r, first, json::list_brackets);
        if (step == json::Step::fault) return false;
        if (step == json::Step::close) break;
        if (!ReadElement(r, out.emplace_back())) return false;
    }
    ++r.pos;
    json::leave_nesting(r);
    return true;
}

// null gives none; anything else is read with `ReadSome`.
template <class T, bool (*ReadSome)(json::Reader&, T&)>
bool read_optional(json::Reader& r, std::optional<T>& out) {
    if (json::peek_after_whitespace(r) == 'n') {
        out.reset();
        return json::read_literal(r, "null");
    }
    return ReadSome(r, out.emplace());
}

}  // namespace tavelmoor
