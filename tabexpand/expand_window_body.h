// The copy's inner loop, built once for each set of vector instructions it
// may use: expand_window.cpp includes it for the program's own target (SSE2 on
// x86-64, the portable loops elsewhere), and expand_window_avx2.cpp and
// expand_window_avx512.cpp for those extensions, each compiled for its own.
// The including file names the function (EXPAND_WINDOW).
#pragma once

#include "expand_window.h"
#include "text_file.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr char END_OF_TEXT = 0x1A;

// What a block of SCAN_WIDTH bytes holds, bit i for byte i: which may be a
// tab, LF, CR or 0x1A (every byte up to 0x1A is marked, and the caller looks
// at each), and which are tabs.
struct Block {
    uint64_t flagged;
    uint64_t tabs;
};

inline Block scan_block(const char *from) {
    Block found{0, 0};
#if defined(__AVX512BW__)
    const __m512i bytes = _mm512_loadu_si512(from);
    found.flagged = _mm512_cmple_epu8_mask(bytes, _mm512_set1_epi8(END_OF_TEXT));
    found.tabs = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\t'));
#elif defined(__AVX2__)
    for (int i = 0; i < SCAN_WIDTH; i += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + i));
        const __m256i low =
            _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, _mm256_set1_epi8(END_OF_TEXT)), bytes);
        const __m256i tab = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\t'));
        found.flagged |= static_cast<uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(low)))
                         << i;
        found.tabs |= static_cast<uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(tab))) << i;
    }
#elif defined(__SSE2__)
    for (int i = 0; i < SCAN_WIDTH; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(END_OF_TEXT)), bytes);
        const __m128i tab = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'));
        found.flagged |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(low))) << i;
        found.tabs |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(tab))) << i;
    }
#else
    for (int i = 0; i < SCAN_WIDTH; ++i) {
        const auto c = static_cast<unsigned char>(from[i]);
        if (c <= END_OF_TEXT) found.flagged |= uint64_t{1} << i;
        if (c == '\t') found.tabs |= uint64_t{1} << i;
    }
#endif
    return found;
}

// Copies count bytes, at most SCAN_WIDTH. With SIMD all SCAN_WIDTH bytes from
// from go across: up to SCAN_WIDTH past count are read and written.
inline void copy_short(const char *from, long count, char *to) {
#if defined(__AVX512BW__)
    (void)count;
    _mm512_storeu_si512(to, _mm512_loadu_si512(from));
#elif defined(__AVX2__)
    (void)count;
    for (int i = 0; i < SCAN_WIDTH; i += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + i)));
#elif defined(__SSE2__)
    (void)count;
    for (int i = 0; i < SCAN_WIDTH; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i)));
#else
    std::memcpy(to, from, static_cast<size_t>(count));
#endif
}

// Spaces from to up to end, at most SPACES_STORED of them; with SIMD all
// SPACES_STORED are written, whatever TAB_WIDTH is.
constexpr int SPACES_STORED = 32;
inline void fill_spaces(char *to, const char *end) {
#if defined(__AVX2__)
    (void)end;
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), _mm256_set1_epi8(' '));
#elif defined(__SSE2__)
    (void)end;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm_set1_epi8(' '));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 16), _mm_set1_epi8(' '));
#else
    std::memset(to, ' ', static_cast<size_t>(end - to));
#endif
}

// Tabs of one run placed at once: their spaces fit one fill_spaces.
constexpr int TAB_RUN = SPACES_STORED / TAB_WIDTH;
static_assert(TAB_RUN >= 1, "a tab's spaces fit one fill_spaces");
static_assert(SPACES_STORED <= SCAN_WIDTH, "fill_spaces writes no further than a copy_short");

// expand_window scans a block of SCAN_WIDTH bytes from any byte before the end
// of its input, and a copy_short begun in that block reads SCAN_WIDTH bytes
// more: the input window must stay readable that far past its end.
constexpr int OVER_READ = 2 * SCAN_WIDTH - 1;
static_assert(OVER_READ <= READ_SLACK,
              "the input window's slack covers the blocks read past its end");
static_assert(PIECE_OUTPUT <= TRANSFER_SIZE - RECORD_SIZE,
              "output_window can give a piece its room");

// Expands the input bytes [next, end) into out, piece after piece, until they
// are used up, the copy finishes, or a block of input begins with less than
// PIECE_OUTPUT bytes of room before out_limit. Returns where the input stopped
// and advances out. Up to OVER_READ bytes past end are read, and up to
// SCAN_WIDTH bytes past what is placed may be written.
const char *EXPAND_WINDOW(const char *next, const char *const end, char *&output,
                          const char *const out_limit, CopyState &state) {
    // Kept in locals, not behind the references: a store of a byte could
    // change them, and they would be read back from memory after each one.
    char *out = output;
    long marks = 0;
    // The current piece's column 0 in the output, and where its room ends in
    // the input: both move on at the start of every piece.
    char *origin = out - state.column;
    const char *limit = next + state.room;
    auto start_piece = [&] {
        ++marks;
        origin = out;
        limit = next + PIECE_LENGTH;
    };
    auto leave = [&] {
        output = out;
        state.marks += marks;
        return next;
    };
    auto stop = [&] {
        if (next == limit) start_piece(); // the piece ended with its room
        state.room = static_cast<int>(limit - next);
        state.column = static_cast<int>(out - origin);
        return leave();
    };
    for (;;) {
        if (out_limit - out < PIECE_OUTPUT) return stop();
        const char *const base = next;
        auto [flagged, tabs] = scan_block(base);
        // The end of the input and the end of the piece's room, when they fall
        // in this block, are looked at as well, and no run of tabs goes past
        // the nearer. A piece begun in the block ends beyond it, so the bit of
        // an earlier piece's room may stay set: its byte is then copied as it
        // is, and a tab past it is taken on its own.
        const long cut = std::min(end, limit) - base;
        if (end - base < SCAN_WIDTH) flagged |= uint64_t{1} << (end - base);
        if (limit - base < SCAN_WIDTH) flagged |= uint64_t{1} << (limit - base);
        if (cut < SCAN_WIDTH) tabs &= (uint64_t{1} << cut) - 1;
        while (flagged != 0) {
            const int index = std::countr_zero(flagged);
            const char *at = base + index;
            flagged &= flagged - 1;
            copy_short(next, at - next, out);
            out += at - next;
            next = at;
            if (next == limit)
                start_piece(); // a piece that used up its room, on CRs or a long line
            if (next == end) return stop();
            const char c = *next++;
            if (c == '\t') {
                // The run of tabs from here, to the stop of its last: all of
                // its spaces stored at once.
                // Bit 0 is this tab; past a cut of the tabs every bit is clear
                // and the run is this tab alone.
                const uint64_t not_tabs = ~(tabs >> index) & ~uint64_t{1};
                const int run = std::countr_zero(not_tabs | uint64_t{1} << TAB_RUN);
                flagged &= ~(((uint64_t{1} << run) - 1) << index);
                next += run - 1;
                char *const to =
                    origin + next_stop(static_cast<int>(out - origin)) + TAB_WIDTH * (run - 1);
                fill_spaces(out, to);
                out = to;
            } else if (c == '\n') {
                *out++ = '\r';
                *out++ = '\n';
                start_piece();
            } else if (c == '\r') {
                // dropped: takes no column
            } else if (c == END_OF_TEXT) {
                if (out == origin) { // 0x1A starting a piece
                    state.finished = true;
                    return leave();
                }
                start_piece();
            } else {
                *out++ = c; // another control byte, or one that ends no room after all: plain
            }
        }
        // The rest of the scanned bytes holds nothing to decide.
        copy_short(next, base + SCAN_WIDTH - next, out);
        out += base + SCAN_WIDTH - next;
        next = base + SCAN_WIDTH;
    }
}

} // namespace
