// Scanning for the layer's copy loops: plain runs of text are moved sixteen
// bytes at a time, and only the bytes that matter are looked at one by one.
#pragma once

#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Copies the bytes of from[0, length) that come before the first byte equal to
// one of Bytes into to, and returns their number (length when none is found).
// to must have room for length bytes: bytes past the returned count may be
// overwritten. Zero bytes are ordinary bytes here.
template <unsigned char... Bytes>
[[gnu::always_inline]] inline int copy_until(const char *from, int length, char *to) {
#if defined(__SSE2__)
    if (length >= 16) {
        auto marks_of = [](__m128i block) {
            return static_cast<unsigned>(_mm_movemask_epi8(
                (_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(Bytes))) | ...)));
        };
        int i = 0;
        for (; i + 16 <= length; i += 16) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), block);
            if (unsigned marks = marks_of(block)) return i + std::countr_zero(marks);
        }
        if (i == length) return length;
        // The last bytes: one more block, ending with the text. Its first bytes
        // were looked at already and hold no match; they go across again unchanged.
        int last = length - 16;
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + last));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + last), block);
        unsigned marks = marks_of(block);
        return marks != 0 ? last + std::countr_zero(marks) : length;
    }
#endif
    for (int i = 0; i < length; ++i) {
        char c = from[i];
        // cppcheck-suppress knownConditionTrueFalse ; cppcheck reads the fold as one comparison
        if (((static_cast<unsigned char>(c) == Bytes) || ...)) return i;
        to[i] = c;
    }
    return length;
}

// Copies from[0, length) to to, each LF as CR LF, as far as room bytes of to
// hold. Returns the number of bytes of from used; *placed gets the number put
// in to. It stops early only when to is full, or when an LF finds no room for two.
inline int copy_with_crlf(const char *from, int length, char *to, int room, int *placed) {
    int used = 0;
    int put = 0;
    for (;;) {
        int run = std::min(length - used, room - put);
        int plain = copy_until<'\n'>(from + used, run, to + put);
        used += plain;
        put += plain;
        if (plain == run || room - put < 2) break;
        to[put++] = '\r';
        to[put++] = '\n';
        ++used;
    }
    *placed = put;
    return used;
}
