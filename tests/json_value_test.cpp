/*
 * Tests parse, describe and quote from the JSON value module. Each table case parses a text, then
 * compares either a compact rendering of the result or the error message, which names the problem
 * with its line and column. render recurses through arrays and objects and uses describe for
 * scalars, so one expected string checks structure and leaf kinds together. Other tests check that
 * lookup finds the later of two duplicate keys, that describe formats values as type errors do,
 * and that quote escapes what JSON requires. They also check that quote replaces bytes that are
 * not UTF-8, and that quote's output parses back.
 */
#include "json/value.h"

#include <gtest/gtest.h>

#include <string>

namespace tavelmoor::json {
namespace {

// A compact rendering of a parsed value, enough to compare structure.
std::string render(const Value& v) {
    if (const Array* items = v.as_array()) {
        std::string out = "[";
        // out.size() > 1 means something already follows the opening bracket, so a comma goes
        // before every item but the first; e.g. [1,2] renders as "[integer `1`,integer `2`]".
        for (const Value& item : *items) out += (out.size() > 1 ? "," : "") + render(item);
        return out + "]";
    }
    if (const Object* members = v.as_object()) {
        std::string out = "{";
        // Members appear in the Object's own iteration order, so expected texts depend on that
        // order; keys are written through quote.
        for (const auto& [key, value] : *members) out += (out.size() > 1 ? "," : "") + quote(key) + ":" + render(value);
        return out + "}";
    }
    return describe(v);
}

struct Case {
    std::string text;
    std::string expected;  // render() of the value, or the error text
};

TEST(JsonParse, ReadsEveryKindOrFailsWithPlacedText) {
    const Case cases[] = {
        {" {\"a\" : [1, -2, 1.5, true, null, \"x\"]}\n", "{\"a\":[integer `1`,integer `-2`,floating point `1.5`,boolean `true`,null,string \"x\"]}"},
        {"\"\\u00e9\\ud83d\\ude00\\n\"", "string \"é😀\\n\""},
        {"-0", "floating point `-0.0`"},
        {"18446744073709551615", "integer `18446744073709551615`"},
        {"18446744073709551616", "floating point `1.8446744073709552e+19`"},
        {"-9223372036854775808", "integer `-9223372036854775808`"},
        {"-9223372036854775809", "floating point `-9.223372036854776e+18`"},
        {"1e-400", "floating point `0.0`"},
        {"[]", "[]"},
        {"{}", "{}"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n", "EOF while parsing a value at line 2 column 0"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\":1 \"b\"}", "expected `,` or `}` at line 1 column 8"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"\"ab", "EOF while parsing a string at line 1 column 3"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"trux", "expected ident at line 1 column 4"},
        {"01", "invalid number at line 1 column 2"},
        {"-a", "invalid number at line 1 column 2"},
        {"1.e5", "invalid number at line 1 column 3"},
        {"1e+", "EOF while parsing a value at line 1 column 3"},
        {"1e400", "number out of range at line 1 column 5"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\u12g4\"", "invalid escape at line 1 column 7"},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"{} x", "trailing characters at line 1 column 4"},
        {std::string(128, '['), "recursion limit exceeded at line 1 column 128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = parse(c.text);
        // Success is compared through render and failure through the error text, so one table
        // covers both outcomes.
        EXPECT_EQ(result ? render(*result) : result.error(), c.expected);
    }
    // 127 levels are the most that can be open at once.
    EXPECT_TRUE(parse(std::string(127, '[') + std::string(127, ']')).has_value());
}

TEST(JsonParse, LaterDuplicateKeyWinsOnLookup) {
    // "path" appears twice, and find must return the value of the later member, "b".
    const auto value = parse(R"({"path":"a","n":1,"path":"b"})");
    ASSERT_TRUE(value);
    ASSERT_NE(value->find("path"), nullptr);
    EXPECT_EQ(*value->find("path")->as_string(), "b");
    EXPECT_EQ(value->find("missing"), nullptr);
    // find on a value that is not an object, an integer here, gives nullptr rather than failing.
    EXPECT_EQ(value->find("n")->find("path"), nullptr);
}

TEST(JsonDescribe, NamesValuesAsTypeErrorsDo) {
    const Case cases[] = {
        {R"("a\"b\\c\t\r\u0000\u0001\u007f")", R"(string "a\"b\\c\t\r\0\u{1}\u{7f}")"},
        {"1.5e-7", "floating point `1.5e-7`"},
        {"1e20", "floating point `1e+20`"},
        {"1920.0", "floating point `1920.0`"},
        {"0.00001", "floating point `0.00001`"},
        {"1e16", "floating point `1e+16`"},
        {"false", "boolean `false`"},
        {"{\"a\":1}", "map"},
        {"[1]", "sequence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = parse(c.text);
        ASSERT_TRUE(value) << value.error();
        EXPECT_EQ(describe(*value), c.expected);
    }
}

TEST(JsonQuote, EscapesWhatJsonRequires) {
    // Only the quote, the backslash and control bytes are escaped; '/', the 0x7f byte and the
    // UTF-8 bytes of é pass through unchanged.
    EXPECT_EQ(quote("a\"b\\c/\n\t\x01\x7f\xc3\xa9"), "\"a\\\"b\\\\c/\\n\\t\\u0001\x7f\xc3\xa9\"");
    EXPECT_EQ(quote(""), "\"\"");
    // Round trip: parsing quote's output must give back the original bytes, 0x1f included.
    const auto back = parse(quote("line\nbreak \"quoted\" \x1f"));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back->as_string(), "line\nbreak \"quoted\" \x1f");
}

TEST(JsonQuote, WritesBytesThatAreNotUtf8AsReplacementCharacters) {
    // U+FFFD in UTF-8. The cases below show one replacement for each unusable byte: two for the
    // overlong pair, three for the encoded surrogate, and one for a lead byte cut off at the end.
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"/tmp/\xFF\xFE/clip.mp4", "\"/tmp/" + fffd + fffd + "/clip.mp4\""},
        {"cut at the end \xC3", "\"cut at the end " + fffd + "\""},
        {"overlong \xC0\xAF slash", "\"overlong " + fffd + fffd + " slash\""},
        {"surrogate \xED\xA0\x80", "\"surrogate " + fffd + fffd + fffd + "\""},
        {"lone continuation \x80\"\n", "\"lone continuation " + fffd + "\\\"\\n\""},
        {"kept: Gr\xC3\xB6\xC3\x9F" "e \xE2\x80\x94 \xF0\x9F\x8E\xAC", "\"kept: Gr\xC3\xB6\xC3\x9F" "e \xE2\x80\x94 \xF0\x9F\x8E\xAC\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string quoted = quote(c.text);
        EXPECT_EQ(quoted, c.expected);
        const auto back = parse(quoted);
        // Beyond the exact text, replaced output must still be valid JSON that parse accepts.
        ASSERT_TRUE(back) << back.error();
    }
}

}  // namespace
}  // namespace tavelmoor::json
