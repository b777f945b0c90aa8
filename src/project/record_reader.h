#pragma once
// The rule by which every record of the project document is read: a JSON
// object whose keys may come in any order (undeclared ones skipped, none
// repeated, every required one present), or a JSON array of exactly the
// record's fields in declaration order. A record takes one level of the
// nesting budget while it is read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "json/reader.h"

namespace tavelmoor {

template <class R>
struct Field {
    std::string_view key;
    bool required = true;
    bool (*read)(json::Reader&, R&) = nullptr;
};

// A record's name as errors give it ("struct {name}") and its fields in
// declaration order.
template <class R, std::size_t N>
struct RecordShape {
    static_assert(N <= 32, "given fields are kept in a 32-bit mask");
    std::string_view name;
    std::array<Field<R>, N> fields;
};

template <class M>
struct member_of;
template <class R, class T>
struct member_of<T R::*> {
    using record = R;
    using type = T;
};

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

// The field stored in `Member`, read with `Read`; optional members are the
// fields that may be absent.
template <auto Member, auto Read>
constexpr Field<typename member_of<decltype(Member)>::record> field(std::string_view key) {
    using Record = typename member_of<decltype(Member)>::record;
    using Type = typename member_of<decltype(Member)>::type;
    return {key, !is_optional<Type>, [](json::Reader& r, Record& out) { return Read(r, out.*Member); }};
}

namespace detail {

// The declared field named by `key`, or -1. Keys are compared by length
// first, then by bytes; the field after the last one given is tried first,
// since writers usually keep declaration order.
template <class R, std::size_t N>
int match_key(const std::array<Field<R>, N>& fields, std::string_view key, std::size_t hint) {
    const auto same = [&](std::size_t i) {
        return fields[i].key.size() == key.size() && std::memcmp(fields[i].key.data(), key.data(), key.size()) == 0;
    };
    if (hint < N && same(hint)) return static_cast<int>(hint);
    for (std::size_t i = 0; i < N; ++i) {
        if (same(i)) return static_cast<int>(i);
    }
    return -1;
}

template <class R, std::size_t N>
bool read_object_form(json::Reader& r, const RecordShape<R, N>& shape, R& out) {
    ++r.pos;
    std::uint32_t given = 0;
    std::size_t hint = 0;
    for (bool first = true;; first = false) {
        const json::Step step = json::step_to_member(r, first, json::object_brackets);
        if (step == json::Step::fault) return false;
        if (step == json::Step::close) break;
        if (r.text[r.pos] != '"') return json::fail_here(r, "key must be a string");
        std::string_view key;
        if (!json::read_string(r, key)) return false;
        const int index = match_key(shape.fields, key, hint);
        // A repeated key is placed at the last byte before its colon.
        json::peek_after_whitespace(r);
        const std::uint32_t bit = index < 0 ? 0 : std::uint32_t{1} << index;
        if ((given & bit) != 0) return json::fail_behind(r, "duplicate field `" + std::string(key) + "`");
        if (!json::read_colon(r)) return false;
        if (index < 0) {
            if (!json::skip_value(r)) return false;
            continue;
        }
        given |= bit;
        hint = static_cast<std::size_t>(index) + 1;
        if (!shape.fields[index].read(r, out)) return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (shape.fields[i].required && (given & std::uint32_t{1} << i) == 0) {
            return json::fail_here(r, "missing field `" + std::string(shape.fields[i].key) + "`");
        }
    }
    ++r.pos;
    return true;
}

template <class R, std::size_t N>
bool read_array_form(json::Reader& r, const RecordShape<R, N>& shape, R& out) {
    ++r.pos;
    for (std::size_t i = 0; i < N; ++i) {
        const json::Step step = json::step_to_member(r, i == 0, json::list_brackets);
        if (step == json::Step::fault) return false;
        if (step == json::Step::close) {
            return json::fail_here(r, "invalid length " + std::to_string(i) + ", expected struct " +
                                          std::string(shape.name) + " with " + std::to_string(N) + " elements");
        }
        if (!shape.fields[i].read(r, out)) return false;
    }
    // Surplus elements are not read.
    int c = json::peek_after_whitespace(r);
    if (c == -1) return json::fail_at_end(r, "EOF while parsing a list");
    if (c == ']') {
        ++r.pos;
        return true;
    }
    if (c == ',') {
        ++r.pos;
        c = json::peek_after_whitespace(r);
        if (c == ']') return json::fail_here(r, "trailing comma");
    }
    return json::fail_here(r, "trailing characters");
}

}  // namespace detail

template <class R, std::size_t N>
bool read_record(json::Reader& r, const RecordShape<R, N>& shape, R& out) {
    const int c = json::peek_after_whitespace(r);
    if (c == -1) return json::fail_at_end(r, "EOF while parsing a value");
    if (c != '{' && c != '[') return json::fail_invalid_type(r, "struct " + std::string(shape.name));
    if (!json::enter_nesting(r)) return false;
    const bool read = c == '{' ? detail::read_object_form(r, shape, out) : detail::read_array_form(r, shape, out);
    json::leave_nesting(r);
    return read;
}

}  // namespace tavelmoor
