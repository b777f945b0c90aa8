#pragma once
// How a path reaches FFmpeg and ffprobe. Both read "name:..." as a protocol
// (tee:, pipe:, async:, concat:, subfile, ...) and "-" as standard input or
// output, so a path handed over as it is can make an export read or write
// something else than the file it names, even its own input. "file:" and the
// absolute path is always the file itself.

#include <string>
#include <string_view>

namespace tavelmoor {

// "file:" and the path made absolute from the current folder; a path that
// cannot be made absolute keeps its form behind "file:", which still names
// that file from the current folder.
std::string plain_file_url(std::string_view path);

}  // namespace tavelmoor
