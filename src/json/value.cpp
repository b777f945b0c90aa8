// The generic value: parsed recursively, but each array and object takes one
// level of the same nesting budget as the project's records, so the depth of
// the recursion (and of the value's destruction) stays below 128 levels.
#include "json/value.h"

#include "json/describe.h"
#include "json/reader.h"
#include "text/utf8_lossy.h"

namespace tavelmoor::json {
namespace {

// Declared ahead because parse_array and parse_object recurse into it.
bool parse_value(Reader& r, Value& out);

bool parse_array(Reader& r, Value& out) {
    // The level is taken while the "[" is still under the cursor, so a recursion fault is placed
    // on it. On any fault the level is never given back, since the reading ends there.
    if (!enter_nesting(r)) return false;
    ++r.pos;
    Array items;
    for (bool first = true;; first = false) {
        const Step step = step_to_member(r, first, list_brackets);
        if (step == Step::fault) return false;
        if (step == Step::close) break;
        // The element is added first and parsed in place at the back of the vector.
        items.emplace_back();
        if (!parse_value(r, items.back())) return false;
    }
    ++r.pos;
    leave_nesting(r);
    out.data = std::move(items);
    return true;
}

bool parse_object(Reader& r, Value& out) {
    if (!enter_nesting(r)) return false;
    ++r.pos;
    Object members;
    for (bool first = true;; first = false) {
        const Step step = step_to_member(r, first, object_brackets);
        if (step == Step::fault) return false;
        if (step == Step::close) break;
        // step_to_member returns member only on a byte that exists, so this index needs no bounds
        // check.
        if (r.text[r.pos] != '"') return fail_here(r, "key must be a string");
        std::string_view key;
        if (!read_string(r, key)) return false;
        // Duplicate keys are all kept in document order.
        members.emplace_back(std::string(key), Value{});
        if (!read_colon(r) || !parse_value(r, members.back().second)) return false;
    }
    ++r.pos;
    leave_nesting(r);
    out.data = std::move(members);
    return true;
}

bool parse_value(Reader& r, Value& out) {
    switch (peek_after_whitespace(r)) {
    case -1:
        return fail_at_end(r, "EOF while parsing a value");
    case '"': {
        std::string_view text;
        if (!read_string(r, text)) return false;
        out.data = std::string(text);
        return true;
    }
    case 't':
        // Set before the literal is checked; on a fault parse returns only the error, so this
        // value is never seen.
        out.data = true;
        return read_literal(r, "true");
    case 'f':
        out.data = false;
        return read_literal(r, "false");
    case 'n':
        out.data = nullptr;
        return read_literal(r, "null");
    case '[':
        return parse_array(r, out);
    case '{':
        return parse_object(r, out);
    case '-': case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
        Number number;
        if (!read_number(r, number)) return false;
        out.data = number;
        return true;
    }
    default:
        return fail_here(r, "expected value");
    }
}

}  // namespace

const Value* Value::find(std::string_view key) const {
    const Object* members = as_object();
    if (members == nullptr) return nullptr;
    // Searched from the back so that a later duplicate wins: {"a":1,"a":2} finds 2. The search is
    // linear in the member count.
    for (auto it = members->rbegin(); it != members->rend(); ++it) {
        if (it->first == key) return &it->second;
    }
    return nullptr;
}

std::expected<Value, std::string> parse(std::string_view text) {
    Reader r;
    r.text = text;
    Value value;
    if (!parse_value(r, value)) return std::unexpected(fault_text(text, r.fault));
    // Only whitespace may follow the value; any other byte is placed where it stands.
    if (peek_after_whitespace(r) != -1) {
        fail_here(r, "trailing characters");
        return std::unexpected(fault_text(text, r.fault));
    }
    return value;
}

std::string describe(const Value& value) {
    if (value.is_null()) return "null";
    if (const bool* b = value.as_bool()) return *b ? "boolean `true`" : "boolean `false`";
    if (const Number* n = value.as_number()) return describe_number(*n);
    if (const std::string* s = value.as_string()) return describe_string(*s);
    // Anything not matched above is an Object, the last alternative.
    if (value.as_array() != nullptr) return "sequence";
    return "map";
}

std::string quote(std::string_view bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    // A JSON text is UTF-8: a file name or a log line that is not would make
    // the reader refuse the whole text, so such bytes become U+FFFD.
    const std::string text = utf8_lossy(bytes);
    std::string out;
    // Sized for the common case with nothing to escape: the text and two quotes.
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

}  // namespace tavelmoor::json
