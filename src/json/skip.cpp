/*
 * Validates and passes over one JSON value without storing it, keeping the open brackets in
 * r.skip_stack instead of recursing, so depth costs no nesting budget. The loop alternates two
 * phases: reading the start of a value, then, once a value is complete, consuming commas and
 * closing brackets until another value is due or the stack empties.
 */
#include "json/reader.h"

namespace tavelmoor::json {
namespace {

// After a "{" or a ",": a key, its colon, and the cursor before the value.
bool skip_key(Reader& r) {
    const int c = peek_after_whitespace(r);
    if (c == -1) return fail_at_end(r, "EOF while parsing an object");
    // After a comma a "}" lands here as a non-string key; an empty object never reaches skip_key.
    if (c != '"') return fail_here(r, "key must be a string");
    return skip_string(r) && read_colon(r);
}

}  // namespace

bool skip_value(Reader& r) {
    std::string& open = r.skip_stack;
    // The buffer lives in the Reader, and a failed skip may leave brackets in it.
    open.clear();
    for (;;) {
        // A value must begin here.
        const int c = peek_after_whitespace(r);
        switch (c) {
        case -1:
            return fail_at_end(r, "EOF while parsing a value");
        case '"':
            if (!skip_string(r)) return false;
            break;
        case 't':
            if (!read_literal(r, "true")) return false;
            break;
        case 'f':
            if (!read_literal(r, "false")) return false;
            break;
        case 'n':
            if (!read_literal(r, "null")) return false;
            break;
        case '-': case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9': {
            NumberSpan ignored;
            if (!scan_number(r, ignored)) return false;
            break;
        }
        case '[':
        case '{': {
            ++r.pos;
            const int close = c == '[' ? ']' : '}';
            const int next = peek_after_whitespace(r);
            // An empty array or object is complete at once and is never pushed.
            if (next == close) {
                ++r.pos;
                break;
            }
            if (next == -1) return fail_at_end(r, c == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
            open += static_cast<char>(c);
            if (c == '{' && !skip_key(r)) return false;
            continue;
        }
        default:
            return fail_here(r, "expected value");
        }
        // A value has ended: close the brackets it ends, up to the next
        // element or member.
        for (;;) {
            // Example: for [[1],2] the inner "]" pops one level, the comma breaks out to read 2,
            // and the last "]" empties the stack.
            if (open.empty()) return true;
            const bool in_list = open.back() == '[';
            const int next = peek_after_whitespace(r);
            if (next == ',') {
                ++r.pos;
                if (!in_list && !skip_key(r)) return false;
                break;
            }
            if (next == (in_list ? ']' : '}')) {
                ++r.pos;
                open.pop_back();
                continue;
            }
            if (next == -1) return fail_at_end(r, in_list ? "EOF while parsing a list" : "EOF while parsing an object");
            return fail_here(r, in_list ? "expected `,` or `]`" : "expected `,` or `}`");
        }
    }
}

}  // namespace tavelmoor::json
