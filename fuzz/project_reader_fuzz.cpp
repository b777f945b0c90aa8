// libFuzzer target for the two JSON readers: the project document reader and
// the generic value. Any input must end in a result or in one of the known
// error texts with a sound place; a generic value written back as JSON must
// read as the same value.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/describe.h"
#include "json/value.h"
#include "project/parse_project.h"

namespace {

using namespace tavelmoor;

// Prints the check's name and the text that failed it to standard error, then aborts so that
// libFuzzer keeps the input as a crash. The explicit length lets the detail hold NUL bytes or lack
// a terminator.
[[noreturn]] void fault(const char* what, std::string_view detail) {
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

bool known_message(std::string_view m) {
    // The complete set of fixed error texts. Any other text must begin with one of the prefixes
    // below, which are followed by a type, value, length or field name.
    static constexpr std::string_view fixed[] = {
        "EOF while parsing a value", "EOF while parsing a list", "EOF while parsing an object",
        "EOF while parsing a string", "expected value", "expected `:`", "expected `,` or `]`",
        "expected `,` or `}`", "expected ident", "key must be a string", "trailing comma",
        "trailing characters", "invalid number", "number out of range", "invalid escape",
        "control character (\\u0000-\\u001F) found while parsing a string",
        "lone leading surrogate in hex escape", "unexpected end of hex escape", "recursion limit exceeded",
    };
    for (const std::string_view f : fixed) {
        if (m == f) return true;
    }
    for (const std::string_view prefix : {"invalid type: ", "invalid value: ", "invalid length ", "missing field `",
                                          "duplicate field `"}) {
        if (m.starts_with(prefix)) return true;
    }
    return false;
}

// Lines count from 1: one plus each newline, so "a\nb" has 2 lines. The column is checked only
// against the length of the whole text, not of its own line, and a column of 0 passes.
void check_place(std::string_view text, std::uint64_t line, std::uint64_t column) {
    std::uint64_t lines = 1;
    for (const char c : text) lines += c == '\n';
    if (line < 1 || line > lines || column > text.size()) fault("error placed outside the text", text);
}

// JSON text of a generic value, numbers as describe() writes them.
std::string write(const json::Value& v) {
    if (v.is_null()) return "null";
    if (const bool* b = v.as_bool()) return *b ? "true" : "false";
    if (const json::Number* n = v.as_number()) {
        switch (n->kind) {
        case json::Number::Kind::unsigned_integer: return std::to_string(n->u);
        case json::Number::Kind::negative_integer: return std::to_string(n->i);
        case json::Number::Kind::floating: return json::format_float(n->f);
        }
    }
    if (const std::string* s = v.as_string()) return json::quote(*s);
    std::string out;
    if (const json::Array* items = v.as_array()) {
        out = "[";
        // The separator test relies on out being just "[" before the first item, so a comma goes
        // before each later item only: "[" becomes "[1", then "[1,2".
        for (const json::Value& item : *items) out += (out.size() > 1 ? "," : "") + write(item);
        return out + "]";
    }
    out = "{";
    // A value that is none of null, bool, number, string or array is taken to be an object here.
    for (const auto& [key, value] : *v.as_object()) out += (out.size() > 1 ? "," : "") + json::quote(key) + ":" + write(value);
    return out + "}";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Only an error from the project reader is checked. A successful project is not used further,
    // and the generic reader runs on the same text in either case.
    const auto project = parse_project_json(text);
    if (!project) {
        if (!known_message(project.error().message)) fault("unknown error text", project.error().message);
        check_place(text, project.error().line, project.error().column);
    }

    const auto value = json::parse(text);
    if (!value) {
        // The generic reader's errors are plain texts, so their place is required only to appear
        // as " at line " somewhere in the text.
        if (value.error().find(" at line ") == std::string::npos) fault("error without place", value.error());
        return 0;
    }
    const std::string written = write(*value);
    // The written text must read again, and writing that value must give the same text byte for
    // byte. Comparing texts keeps floats compared exactly as format_float writes them.
    const auto again = json::parse(written);
    if (!again) fault("written value does not read back", again.error());
    if (write(*again) != written) fault("written value reads back differently", written);
    return 0;
}
