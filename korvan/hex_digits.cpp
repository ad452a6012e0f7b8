#include "hex_digits.h"

#include <array>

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

uint8_t *put_hex_bytes_portable(uint8_t *at, const uint8_t *bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const size_t pair = 2 * static_cast<size_t>(bytes[i]);
        at[2 * i] = HEX_PAIRS[pair];
        at[2 * i + 1] = HEX_PAIRS[pair + 1];
    }
    return at + 2 * n;
}

uint8_t *put_hex_bytes(uint8_t *at, const uint8_t *bytes, size_t n) {
#ifdef __SSE2__
    const __m128i low_nibble = _mm_set1_epi8(0x0F);
    for (; n >= 16; n -= 16, bytes += 16, at += 32) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), low_nibble);
        const __m128i low = _mm_and_si128(v, low_nibble);
        // Interleaved high, low, high, low: the digits in writing order.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(at),
                         nibbles_to_digits(_mm_unpacklo_epi8(high, low)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(at + 16),
                         nibbles_to_digits(_mm_unpackhi_epi8(high, low)));
    }
#endif
    return put_hex_bytes_portable(at, bytes, n);
}
