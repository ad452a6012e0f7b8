// The copy's inner loop, as expand_window.h says: SSE2 on x86-64, where every
// processor has it, and plain byte loops on targets without SSE2.

#include "expand_window.h"
#include "text_file.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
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
#if defined(__SSE2__)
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

// Copies count bytes, at most SCAN_WIDTH. With SSE2 all SCAN_WIDTH bytes from
// from go across: up to SCAN_WIDTH past count are read and written.
inline void copy_short(const char *from, long count, char *to) {
#if defined(__SSE2__)
    (void)count;
    for (int i = 0; i < SCAN_WIDTH; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i)));
#else
    std::memcpy(to, from, static_cast<size_t>(count));
#endif
}

// Spaces from to up to end, at most SPACES_STORED of them; with SSE2 all
// SPACES_STORED are written, whatever TAB_WIDTH is.
constexpr int SPACES_STORED = 32;
inline void fill_spaces(char *to, const char *end) {
#if defined(__SSE2__)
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

// expand_window scans a block of SCAN_WIDTH bytes from any byte up to the end
// of its input and the block after it, and a copy_short begun in a block reads
// SCAN_WIDTH bytes more: the input window must stay readable that far past its
// end.
constexpr int OVER_READ = 2 * SCAN_WIDTH;
static_assert(OVER_READ <= READ_SLACK,
              "the input window's slack covers the blocks read past its end");
static_assert(PIECE_OUTPUT <= TRANSFER_SIZE - RECORD_SIZE,
              "output_window can give a piece its room");

} // namespace

// Kept out of line: its registers are then its own, whatever the code that
// calls it holds, and so is its speed.
[[gnu::noinline]] const char *expand_window(const char *next, const char *const end, char *&output,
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
    // Each block is scanned while the block before it is worked on: after a
    // wrongly guessed branch on the earlier block's bytes is undone, the scan
    // of the next one is already done.
    Block block = scan_block(next);
    for (;;) {
        if (out_limit - out < PIECE_OUTPUT) return stop();
        const char *const base = next;
        const Block following = scan_block(base + SCAN_WIDTH);
        auto [flagged, tabs] = block;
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
                // The run of tabs from here, up to TAB_RUN of them, to the stop
                // of its last: all of its spaces stored at once. Bit 0 is this
                // tab; past a cut of the tabs every bit is clear and the run is
                // this tab alone.
                const uint64_t not_tabs = ~(tabs >> index) & ~uint64_t{1};
                const int run = std::countr_zero(not_tabs | uint64_t{1} << TAB_RUN);
                flagged &= ~(((uint64_t{1} << run) - 1) << index);
                next += run - 1;
                char *const to = origin + next_stop(static_cast<int>(out - origin)) +
                                 TAB_WIDTH * static_cast<std::ptrdiff_t>(run - 1);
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
        block = following;
    }
}
