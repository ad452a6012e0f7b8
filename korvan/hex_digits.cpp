#include "hex_digits.h"

#include <array>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The two digits of every byte value, "00" to "FF".
constexpr auto HEX_PAIRS = [] {
    std::array<uint8_t, 512> pairs{};
    for (size_t v = 0; v < 256; ++v) {
        pairs[2 * v] = static_cast<uint8_t>("0123456789ABCDEF"[v >> 4]);
        pairs[2 * v + 1] = static_cast<uint8_t>("0123456789ABCDEF"[v & 0xF]);
    }
    return pairs;
}();

#ifdef __SSE2__
// Nibble values 0 to 15 in each lane become the characters 0-9 and A-F.
__m128i nibbles_to_digits(__m128i nibbles) {
    const __m128i letters = _mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9));
    const __m128i digits = _mm_add_epi8(nibbles, _mm_set1_epi8('0'));
    return _mm_add_epi8(digits, _mm_and_si128(letters, _mm_set1_epi8('A' - '0' - 10)));
}
#endif

} // namespace

uint8_t *put_hex_bytes_portable(uint8_t *at, const uint8_t *bytes, size_t n, unsigned *sum) {
    unsigned total = 0;
    for (size_t i = 0; i < n; ++i) {
        memcpy(at + 2 * i, &HEX_PAIRS[2 * static_cast<size_t>(bytes[i])], 2);
        total += bytes[i];
    }
    *sum += total;
    return at + 2 * n;
}

uint8_t *put_hex_bytes(uint8_t *at, const uint8_t *bytes, size_t n, unsigned *sum) {
#ifdef __SSE2__
    const __m128i low_nibble = _mm_set1_epi8(0x0F);
    __m128i sums = _mm_setzero_si128(); // psadbw: each half of v added up in a lane
    for (; n >= 16; n -= 16, bytes += 16, at += 32) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(v, _mm_setzero_si128()));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), low_nibble);
        const __m128i low = _mm_and_si128(v, low_nibble);
        // Interleaved high, low, high, low: the digits in writing order.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(at),
                         nibbles_to_digits(_mm_unpacklo_epi8(high, low)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(at + 16),
                         nibbles_to_digits(_mm_unpackhi_epi8(high, low)));
    }
    *sum +=
        static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#endif
    return put_hex_bytes_portable(at, bytes, n, sum);
}
