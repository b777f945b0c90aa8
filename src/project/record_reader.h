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
#include <utility>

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

inline std::uint64_t load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint32_t load4(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Keys up to 16 bytes are compared as two words that may overlap, longer
// ones eight bytes at a time with a last word that may overlap the one
// before it.
inline bool bytes_equal(const char* a, const char* b, std::size_t n) {
    if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    if (n < 8) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
    if (n <= 16) return load8(a) == load8(b) && load8(a + n - 8) == load8(b + n - 8);
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        if (load8(a + i) != load8(b + i)) return false;
    }
    return load8(a + n - 8) == load8(b + n - 8);
}

// The declared field named by `key`, or -1: compared by length first, then
// by bytes.
template <class R, std::size_t N>
int match_key(const std::array<Field<R>, N>& fields, std::string_view key) {
    for (std::size_t i = 0; i < N; ++i) {
        if (fields[i].key.size() == key.size() && bytes_equal(fields[i].key.data(), key.data(), key.size())) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Consumes the key under the cursor and its colon when the key is exactly
// `key`, written without escapes and followed directly by the colon.
// Declared keys hold no quote, backslash or control byte, so equal bytes
// and a quote after them are the whole string.
inline bool take_key_and_colon(json::Reader& r, std::string_view key) {
    const std::size_t begin = r.pos + 1;
    const std::size_t end = begin + key.size();
    if (end + 1 >= r.text.size() || r.text[end] != '"' || r.text[end + 1] != ':' ||
        !bytes_equal(r.text.data() + begin, key.data(), key.size())) {
        return false;
    }
    r.pos = end + 2;
    return true;
}

// Reads field `index` of the shape. The shape is a constant, so every
// branch calls its field reader directly.
template <const auto& Shape, class R, std::size_t... I>
bool read_field(json::Reader& r, R& out, std::size_t index, std::index_sequence<I...>) {
    bool read = false;
    static_cast<void>(((index == I && (read = Shape.fields[I].read(r, out), true)) || ...));
    return read;
}

template <const auto& Shape, class R>
bool read_field(json::Reader& r, R& out, std::size_t index) {
    return read_field<Shape>(r, out, index, std::make_index_sequence<Shape.fields.size()>{});
}

template <const auto& Shape>
constexpr std::uint32_t required_fields() {
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < Shape.fields.size(); ++i) mask |= Shape.fields[i].required ? std::uint32_t{1} << i : 0;
    return mask;
}

template <const auto& Shape, class R>
bool read_object_form(json::Reader& r, R& out) {
    constexpr std::size_t N = Shape.fields.size();
    ++r.pos;
    std::uint32_t given = 0;
    // Writers usually keep declaration order, so the field after the last
    // one given is tried first.
    std::size_t next = 0;
    for (bool first = true;; first = false) {
        const json::Step step = json::step_to_member(r, first, json::object_brackets);
        if (step == json::Step::fault) return false;
        if (step == json::Step::close) break;
        if (r.text[r.pos] != '"') return json::fail_here(r, "key must be a string");
        int index = -1;
        const bool colon_taken = next < N && take_key_and_colon(r, Shape.fields[next].key);
        if (colon_taken) {
            index = static_cast<int>(next);
        } else {
            std::string_view key;
            if (!json::read_string(r, key)) return false;
            index = match_key(Shape.fields, key);
            json::peek_after_whitespace(r);
        }
        const std::uint32_t bit = index < 0 ? 0 : std::uint32_t{1} << index;
        if ((given & bit) != 0) {
            // Placed at the last byte before the colon.
            if (colon_taken) --r.pos;
            return json::fail_behind(r, "duplicate field `" + std::string(Shape.fields[index].key) + "`");
        }
        if (!colon_taken && !json::read_colon(r)) return false;
        if (index < 0) {
            if (!json::skip_value(r)) return false;
            continue;
        }
        given |= bit;
        next = static_cast<std::size_t>(index) + 1;
        if (!read_field<Shape>(r, out, static_cast<std::size_t>(index))) return false;
    }
    constexpr std::uint32_t required = required_fields<Shape>();
    if ((given & required) != required) {
        for (std::size_t i = 0; i < N; ++i) {
            if ((required & ~given & std::uint32_t{1} << i) != 0) {
                return json::fail_here(r, "missing field `" + std::string(Shape.fields[i].key) + "`");
            }
        }
    }
    ++r.pos;
    return true;
}

template <const auto& Shape, class R>
bool read_array_form(json::Reader& r, R& out) {
    constexpr std::size_t N = Shape.fields.size();
    ++r.pos;
    for (std::size_t i = 0; i < N; ++i) {
        const json::Step step = json::step_to_member(r, i == 0, json::list_brackets);
        if (step == json::Step::fault) return false;
        if (step == json::Step::close) {
            return json::fail_here(r, "invalid length " + std::to_string(i) + ", expected struct " +
                                          std::string(Shape.name) + " with " + std::to_string(N) + " elements");
        }
        if (!read_field<Shape>(r, out, i)) return false;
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

// Reads one record of the given shape, a constant RecordShape.
template <const auto& Shape, class R>
bool read_record(json::Reader& r, R& out) {
    const int c = json::peek_after_whitespace(r);
    if (c == -1) return json::fail_at_end(r, "EOF while parsing a value");
    if (c != '{' && c != '[') return json::fail_invalid_type(r, "struct " + std::string(Shape.name));
    if (!json::enter_nesting(r)) return false;
    const bool read = c == '{' ? detail::read_object_form<Shape>(r, out) : detail::read_array_form<Shape>(r, out);
    json::leave_nesting(r);
    return read;
}

}  // namespace tavelmoor
