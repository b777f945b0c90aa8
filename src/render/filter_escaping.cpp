#include "render/filter_escaping.h"

#include <cstddef>

namespace tavelmoor {

namespace {

constexpr std::string_view option_level_specials = "\\':";
constexpr std::string_view graph_level_specials = "\\'[],;";

std::string escape_chars(std::string_view text, std::string_view specials) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (specials.find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

struct Utf8Step {
    std::size_t length;  // bytes taken from the text, at least 1
    bool valid;
};

// The sequence at the start of `text`: a whole valid character, or the
// longest start of one that is broken off (at least its first byte), which
// then stands for one U+FFFD.
Utf8Step utf8_step(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {1, true};
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size()) return {i, false};
        const unsigned char lowest = i == 1 ? low : 0x80;
        const unsigned char highest = i == 1 ? high : 0xBF;
        if (byte(i) < lowest || byte(i) > highest) return {i, false};
    }
    return {length, true};
}

}  // namespace

std::string escape_expression(std::string_view expression) { return escape_chars(expression, ","); }

std::string escape_option_value(std::string_view value) {
    return escape_chars(escape_chars(value, option_level_specials), graph_level_specials);
}

std::string escape_path_value(std::string_view path) {
    std::string forward(path);
    for (char& c : forward)
        if (c == '\\') c = '/';
    return escape_option_value(forward);
}

std::string valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const Utf8Step step = utf8_step(bytes);
        if (step.valid) out.append(bytes.substr(0, step.length));
        else out.append("\xEF\xBF\xBD");
        bytes.remove_prefix(step.length);
    }
    return out;
}

}  // namespace tavelmoor
