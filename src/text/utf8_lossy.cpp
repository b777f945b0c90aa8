#include "text/utf8_lossy.h"

#include <cstdint>

namespace tavelmoor {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the valid sequence at the front of bytes, or 0 when it is
// invalid; *consumed then says how many bytes the replacement stands for
// (the longest prefix that could still have started a valid character).
std::size_t valid_sequence(std::string_view bytes, std::size_t* consumed) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint8_t second_low = 0x80, second_high = 0xBF;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) second_low = 0xA0;
        if (lead == 0xED) second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) second_low = 0x90;
        if (lead == 0xF4) second_high = 0x8F;
    } else {
        *consumed = 1;
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        std::uint8_t low = i == 1 ? second_low : 0x80;
        std::uint8_t high = i == 1 ? second_high : 0xBF;
        if (i >= bytes.size() || byte(i) < low || byte(i) > high) {
            *consumed = i;
            return 0;
        }
    }
    return length;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t clean_start = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t consumed = 0;
        std::size_t length = valid_sequence(bytes.substr(i), &consumed);
        if (length) {
            i += length;
            continue;
        }
        text.append(bytes.substr(clean_start, i - clean_start));
        text.append(replacement);
        i += consumed;
        clean_start = i;
    }
    text.append(bytes.substr(clean_start));
    return text;
}

}  // namespace tavelmoor
