#include "expand.h"

#include "text_file.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char END_OF_TEXT = 0x1A;

// Bytes looked at together: the bits of one 64-bit word.
constexpr int SCAN_WIDTH = 64;

// Output one piece may need: every byte a tab of TAB_WIDTH spaces, and the
// blocks of copied bytes stored past the last one.
constexpr int PIECE_OUTPUT = TAB_WIDTH * PIECE_LENGTH + SCAN_WIDTH;

// The bytes stored for a tab, of which 1 to TAB_WIDTH count.
const char SPACES[TAB_WIDTH] = {' ', ' ', ' ', ' '};

// Bit i set when from[i] may be a tab, LF, CR or 0x1A, for i below
// SCAN_WIDTH: every byte up to 0x1A is marked, and the caller looks at each.
inline uint64_t candidate_bytes(const char *from) {
    uint64_t flagged = 0;
#if defined(__SSE2__)
    const __m128i highest = _mm_set1_epi8(END_OF_TEXT);
    for (int i = 0; i < SCAN_WIDTH; i += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
        __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, highest), block);
        flagged |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(low))) << i;
    }
#else
    for (int i = 0; i < SCAN_WIDTH; ++i)
        if (static_cast<unsigned char>(from[i]) <= END_OF_TEXT) flagged |= uint64_t{1} << i;
#endif
    return flagged;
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

// expand_window scans a block of SCAN_WIDTH bytes from any byte before the end
// of its input, and a copy_short begun in that block reads SCAN_WIDTH bytes
// more: the input window must stay readable that far past its end.
constexpr int OVER_READ = 2 * SCAN_WIDTH - 1;
static_assert(OVER_READ <= READ_SLACK,
              "the input window's slack covers the blocks read past its end");
static_assert(PIECE_OUTPUT <= TRANSFER_SIZE - RECORD_SIZE,
              "output_window can give a piece its room");

// Where a copy stands between two transfers of input.
struct CopyState {
    int room = PIECE_LENGTH; // input bytes the current piece may still consume
    int column = 0;          // characters the current piece placed from earlier input
    long marks = 0;          // marks due
    bool finished = false;   // a piece that stored nothing ended at a 0x1A
};

// Expands the input bytes [next, end) into out, piece after piece, until they
// are used up, the copy finishes, or a block of input begins with less than
// PIECE_OUTPUT bytes of room before out_limit. Returns where the input stopped
// and advances out. Up to OVER_READ bytes past end are read, and up to
// SCAN_WIDTH bytes past what is placed may be written.
const char *expand_window(const char *next, const char *const end, char *&out,
                          const char *const out_limit, CopyState &state) {
    // The current piece's column 0 in the output, and where its room ends in
    // the input: both move on at the start of every piece.
    char *origin = out - state.column;
    const char *limit = next + state.room;
    auto start_piece = [&] {
        ++state.marks;
        origin = out;
        limit = next + PIECE_LENGTH;
    };
    auto stop = [&] {
        if (next == limit) start_piece(); // the piece ended with its room
        state.room = static_cast<int>(limit - next);
        state.column = static_cast<int>(out - origin);
        return next;
    };
    for (;;) {
        if (out_limit - out < PIECE_OUTPUT) return stop();
        const char *const base = next;
        uint64_t flagged = candidate_bytes(base);
        // The end of the input and the end of the piece's room, when they fall
        // in this block, are looked at as well. A piece begun in the block
        // ends beyond it, so the bit of an earlier piece's room may stay set:
        // its byte is then copied as it is.
        if (end - base < SCAN_WIDTH) flagged |= uint64_t{1} << (end - base);
        if (limit - base < SCAN_WIDTH) flagged |= uint64_t{1} << (limit - base);
        while (flagged != 0) {
            const char *at = base + std::countr_zero(flagged);
            flagged &= flagged - 1;
            copy_short(next, at - next, out);
            out += at - next;
            next = at;
            if (next == limit)
                start_piece(); // a piece that used up its room, on CRs or a long line
            if (next == end) return stop();
            char c = *next++;
            if (c == '\t') {
                // Spaces up to the next stop: all TAB_WIDTH stored, 1 to TAB_WIDTH counted.
                std::memcpy(out, SPACES, TAB_WIDTH);
                out = origin + next_stop(static_cast<int>(out - origin));
            } else if (c == '\n') {
                *out++ = '\r';
                *out++ = '\n';
                start_piece();
            } else if (c == '\r') {
                // dropped: takes no column
            } else if (c == END_OF_TEXT) {
                if (out == origin) { // 0x1A starting a piece
                    state.finished = true;
                    return next;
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

CopyResult copy_text(TextFile *input, TextFile *output, MarkSink show_marks,
                     EndOfText *end_of_text) {
    CopyState state;
    long long used = 0; // input bytes used up by earlier transfers
    while (!state.finished) {
        const char *window = nullptr;
        int available = input_window(input, &window);
        if (available < 0) return CopyResult::read_failed;
        if (available == 0) {
            // A piece with text is delivered and the input asked again; a piece
            // without ends the copy.
            ++state.marks;
            if (state.column == 0) break;
            state.room = PIECE_LENGTH;
            state.column = 0;
            continue;
        }
        int room = 0;
        char *const out_start = output_window(output, PIECE_OUTPUT, &room);
        if (out_start == nullptr) return CopyResult::write_failed;
        char *out = out_start;
        const char *next = expand_window(window, window + available, out, out_start + room, state);
        use_input(input, static_cast<int>(next - window));
        used += next - window;
        if (state.finished && end_of_text != nullptr)
            *end_of_text = {used - 1, window + available - next};
        // The pieces of a transfer that will not be written get no mark.
        if (!add_output(output, static_cast<int>(out - out_start))) return CopyResult::write_failed;
        if (state.finished) ++state.marks;
        show_marks(state.marks);
        state.marks = 0;
    }
    show_marks(state.marks);
    return CopyResult::copied;
}
