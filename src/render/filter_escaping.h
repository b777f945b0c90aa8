#pragma once
// Escaping of values placed into filter options inside the graph text. FFmpeg
// unescapes twice: once when it splits the graph into filters (backslash,
// "'", "[", "]", "," and ";" are special there) and once when it splits a
// filter's options (backslash, "'" and ":").

#include <string>
#include <string_view>

namespace tavelmoor {

// An expression inside an option: only its commas would end the filter.
std::string escape_expression(std::string_view expression);

// Any text as one option value, through both levels.
std::string escape_option_value(std::string_view value);

// A file path as one option value: backslashes become "/" first, so that
// "D:\exports\job" reaches the filter as "D\\:/exports/job".
std::string escape_path_value(std::string_view path);

}  // namespace tavelmoor
