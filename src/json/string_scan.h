#pragma once
// Finding the end of the plain run of a JSON string, 16 bytes at a time
// where SSE2 is there.

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavelmoor::json {

// The first byte at or after `i` that ends the plain run of a string: a
// double quote, a backslash or a control byte; `n` when there is none.
inline std::size_t find_string_stop(const char* s, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control_max = _mm_set1_epi8(0x1F);
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
            _mm_cmpeq_epi8(_mm_max_epu8(v, control_max), control_max));
        const int mask = _mm_movemask_epi8(stops);
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        i += 16;
    }
#endif
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\' || c < 0x20) return i;
    }
    return n;
}

}  // namespace tavelmoor::json
