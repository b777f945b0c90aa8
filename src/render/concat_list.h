#pragma once
// The list that FFmpeg's concat reader takes: files played one after the
// other as a single input, here the segments of an export. Each entry names
// its length, in whole microseconds, so that the next one begins exactly
// there: a file's own length would count the encoder's delay too.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavelmoor {

struct ConcatEntry {
    std::string path;
    std::int64_t duration_us = 0;
};

// The reader takes one line per directive, so a path with a line break cannot
// be written into a list.
bool fits_concat_list(std::string_view path);

// "ffconcat version 1.0" and a file and a duration for every entry; each
// path is quoted so that the reader takes it literally.
std::string concat_list_text(const std::vector<ConcatEntry>& entries);

}  // namespace tavelmoor
