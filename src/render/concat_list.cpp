#include "render/concat_list.h"

namespace tavelmoor {

namespace {

// Inside single quotes the reader takes every character as it is, up to the
// next quote; a quote itself closes the quotes, is escaped and reopens them.
std::string quoted(std::string_view path) {
    std::string out = "'";
    for (const char c : path) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

std::string microseconds(std::int64_t value) { return std::to_string(value) + "us"; }

}  // namespace

bool fits_concat_list(std::string_view path) { return path.find_first_of("\r\n") == std::string_view::npos; }

std::string concat_list_text(const std::vector<ConcatEntry>& entries) {
    std::string text = "ffconcat version 1.0\n";
    for (const ConcatEntry& entry : entries) {
        text += "file " + quoted(entry.path) + "\n";
        text += "duration " + microseconds(entry.duration_us) + "\n";
    }
    return text;
}

}  // namespace tavelmoor
