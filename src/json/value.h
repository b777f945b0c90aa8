#pragma once
// A small generic JSON value for ffprobe's output and the command arguments.
// It is read by the same syntax layer as the project document, so every JSON
// error reads alike ("{message} at line {line} column {column}").

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tavelmoor::json {

struct Value;
using Array = std::vector<Value>;
// Members in document order; a later duplicate key wins on lookup.
using Object = std::vector<std::pair<std::string, Value>>;

// A number keeps its kind as read: a plain unsigned integer, a plain negative
// integer, or anything else as a double.
struct Number {
    enum class Kind { unsigned_integer, negative_integer, floating };
    Kind kind = Kind::floating;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
};

struct Value {
    std::variant<std::nullptr_t, bool, Number, std::string, Array, Object> data = nullptr;

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(data); }
    const std::string* as_string() const { return std::get_if<std::string>(&data); }
    const Array* as_array() const { return std::get_if<Array>(&data); }
    const Object* as_object() const { return std::get_if<Object>(&data); }
    const Number* as_number() const { return std::get_if<Number>(&data); }
    const bool* as_bool() const { return std::get_if<bool>(&data); }

    // Member lookup: nullptr when this is not an object or the key is absent.
    const Value* find(std::string_view key) const;
};

// Parses a whole text as one JSON value; only whitespace may follow it.
// Error text: "{message} at line {line} column {column}".
std::expected<Value, std::string> parse(std::string_view text);

// The description of a value as the type errors name it: "string \"a\"",
// "integer `1`", "floating point `1.5`", "boolean `true`", "null",
// "sequence", "map".
std::string describe(const Value& value);

// Compact JSON text of a string (quotes and escapes included). It is always
// valid UTF-8: each invalid sequence of the bytes is written as U+FFFD.
std::string quote(std::string_view bytes);

}  // namespace tavelmoor::json
