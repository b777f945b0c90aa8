/*
 * Escapes text for the two passes FFmpeg makes over the graph text: backslash-escapes characters
 * per level, and turns a path's backslashes into slashes first.
 */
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

}  // namespace

std::string escape_expression(std::string_view expression) { return escape_chars(expression, ","); }

std::string escape_option_value(std::string_view value) {
    // The option level is escaped first because the graph level is unescaped first. "a:b" becomes
    // "a\:b", and then its backslash is doubled, giving "a\\:b".
    return escape_chars(escape_chars(value, option_level_specials), graph_level_specials);
}

std::string escape_path_value(std::string_view path) {
    std::string forward(path);
    for (char& c : forward)
        if (c == '\\') c = '/';
    return escape_option_value(forward);
}

}  // namespace tavelmoor
