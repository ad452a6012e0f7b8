// Word-at-a-time scanning for the filter's hot loops: plain runs of text are
// moved eight bytes at a time, and only the bytes that matter (line feeds,
// carriage returns, tabs, 0x1A) are looked at one by one.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace byte_scan {

constexpr std::uint64_t ONES = 0x0101010101010101u;
constexpr std::uint64_t HIGHS = 0x8080808080808080u;

inline std::uint64_t load_word(const char *at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Marks the zero bytes of v by their high bit. A byte above a zero byte may be
// marked wrongly; the lowest marked byte never is.
constexpr std::uint64_t zero_bytes(std::uint64_t v) { return (v - ONES) & ~v & HIGHS; }

// Marks the bytes of word that equal one of Bytes, the lowest one exactly.
template <unsigned char... Bytes> constexpr std::uint64_t matching_bytes(std::uint64_t word) {
    return (zero_bytes(word ^ (ONES * Bytes)) | ...);
}

// Index of the lowest marked byte; marks is not zero.
inline int lowest_marked(std::uint64_t marks) { return std::countr_zero(marks) / 8; }

} // namespace byte_scan

// Copies the bytes of from[0, length) that come before the first byte equal to
// one of Bytes into to, and returns their number (length when none is found).
// to must have room for length bytes: bytes past the returned count may be
// overwritten. Zero bytes are ordinary bytes here.
template <unsigned char... Bytes>
[[gnu::always_inline]] inline int copy_until(const char *from, int length, char *to) {
    using namespace byte_scan;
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
    if constexpr (std::endian::native == std::endian::little) {
        if (length >= 8) {
            int i = 0;
            for (; i + 8 <= length; i += 8) {
                std::uint64_t word = load_word(from + i);
                std::memcpy(to + i, &word, sizeof word);
                if (std::uint64_t marks = matching_bytes<Bytes...>(word))
                    return i + lowest_marked(marks);
            }
            if (i == length) return length;
            // The last bytes, as above, in one more word ending with the text.
            int last = length - 8;
            std::uint64_t word = load_word(from + last);
            std::memcpy(to + last, &word, sizeof word);
            std::uint64_t marks = matching_bytes<Bytes...>(word);
            return marks != 0 ? last + lowest_marked(marks) : length;
        }
    }
    for (int i = 0; i < length; ++i) {
        char c = from[i];
        // cppcheck-suppress knownConditionTrueFalse ; cppcheck reads the fold as one comparison
        if (((static_cast<unsigned char>(c) == Bytes) || ...)) return i;
        to[i] = c;
    }
    return length;
}

// Number of bytes equal to Byte at the start of text[0, length), at most limit
// (which is at most 8).
template <unsigned char Byte> int count_leading(const char *text, int length, int limit) {
    using namespace byte_scan;
    if (limit > length) limit = length;
    if constexpr (std::endian::native == std::endian::little) {
        if (length >= 8) {
            std::uint64_t others = load_word(text) ^ (ONES * Byte);
            int count = others != 0 ? lowest_marked(others) : 8;
            return count < limit ? count : limit;
        }
    }
    int count = 0;
    while (count < limit && static_cast<unsigned char>(text[count]) == Byte) ++count;
    return count;
}
