#pragma once
// The list that FFmpeg's concat reader takes: pieces of one file, played one
// after the other as a single input. Times are whole microseconds, the unit
// the reader works in, so that the pieces' starts add up without drift.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavelmoor {

struct ConcatPiece {
    std::int64_t in_us = 0;        // where the piece begins, in the file's own timestamps
    std::int64_t out_us = 0;       // where the file's part of it ends
    std::int64_t duration_us = 0;  // how long it lasts in the joined input; past out_us its picture is held
};

// The reader takes one line per directive, so a path with a line break cannot
// be written into a list.
bool fits_concat_list(std::string_view path);

// "ffconcat version 1.0" and a file, inpoint, outpoint and duration for every
// piece; `path` is quoted so that the reader takes it literally.
std::string concat_list_text(std::string_view path, const std::vector<ConcatPiece>& pieces);

}  // namespace tavelmoor
