// libFuzzer target of FFmpeg's error tail: the input is cut into pieces
// (each read as UTF-8 with replacement, as the run reads stderr lines) and
// appended one by one, some of them repeated so that short inputs pass the
// bound. The tail stays within STDERR_TAIL_BYTES, stays valid UTF-8, is the
// end of everything appended, and equals the tail of the whole text taken at
// once.

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/render_progress.h"
#include "fuzz_check.h"
#include "text/utf8_lossy.h"

namespace {

using namespace tavelmoor;
using fuzz::fault;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string tail;
    std::string everything;
    // Pieces end after each line feed, as the child-process layer cuts lines;
    // a piece that starts with byte 0x01 is appended as often as its second
    // byte says.
    while (!input.empty()) {
        std::size_t end = input.find('\n');
        end = end == input.npos ? input.size() : end + 1;
        std::string_view piece = input.substr(0, end);
        input.remove_prefix(end);
        std::size_t repeat = 1;
        if (piece.size() >= 2 && piece[0] == '\x01') {
            repeat = static_cast<unsigned char>(piece[1]) + 1;
            piece.remove_prefix(2);
        }
        const std::string text = utf8_lossy(piece);
        for (std::size_t i = 0; i < repeat; ++i) {
            append_to_tail(tail, text);
            everything += text;
            if (tail.size() > STDERR_TAIL_BYTES) fault("tail beyond its bound", tail);
        }
    }
    if (!fuzz::is_utf8(tail)) fault("tail is not valid UTF-8", tail);
    if (!std::string_view(everything).ends_with(tail)) fault("tail is not the end of the output", tail);
    // A character is at most 4 bytes, so a cut moves forward by at most 3.
    if (everything.size() > STDERR_TAIL_BYTES && tail.size() + 3 < STDERR_TAIL_BYTES)
        fault("tail cut more than one character short", tail);
    if (everything.size() <= STDERR_TAIL_BYTES && tail != everything) fault("short output not kept whole", tail);
    std::string at_once;
    append_to_tail(at_once, everything);
    if (at_once != tail) fault("tail depends on how the output was cut into lines", tail);
    return 0;
}
