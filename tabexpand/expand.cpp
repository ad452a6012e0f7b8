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

const char SPACES[TAB_WIDTH + 1] = "    ";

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

// Copies count bytes, at most SCAN_WIDTH; up to 31 bytes past them may be written.
inline void copy_short(const char *from, long count, char *to) {
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to),
                     _mm_loadu_si128(reinterpret_cast<const __m128i *>(from)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 16)));
    if (count > 32) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 32),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 32)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 48),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 48)));
    }
#else
    std::memcpy(to, from, static_cast<size_t>(count));
#endif
}

// Where a copy stands between two transfers of input.
struct CopyState {
    int room = PIECE_LENGTH; // input bytes the current piece may still consume
    int column = 0;          // characters the current piece placed from earlier input
    long marks = 0;          // marks due
    bool finished = false;   // a piece that stored nothing ended at a 0x1A
};

// Expands the input bytes [next, end) into out, piece after piece, until they
// are used up, the copy finishes, or a piece begins with less than PIECE_OUTPUT
// bytes of room before out_limit. Returns where the input stopped and advances
// out. Up to SCAN_WIDTH - 1 bytes past end are read, and up to SCAN_WIDTH bytes
// past what is placed may be written.
const char *expand_window(const char *next, const char *const end, char *&out,
                          const char *const out_limit, CopyState &state) {
    const char *piece_in = next; // where the current piece's input in this window starts
    char *piece_out = out;       // and its output
    const char *stop = next + std::min<long>(state.room, end - next);
    for (;;) {
        const char *const base = next;
        const uint64_t candidates = candidate_bytes(base);
        uint64_t flagged = candidates;
        long left = stop - base;
        if (left < SCAN_WIDTH) flagged |= uint64_t{1} << left; // stop counts as found
        bool piece_filled = false;
        while (flagged != 0) {
            const char *at = base + std::countr_zero(flagged);
            flagged &= flagged - 1;
            copy_short(next, at - next, out);
            out += at - next;
            next = at;
            if (next == stop) {
                state.room -= static_cast<int>(next - piece_in);
                if (state.room > 0) { // the input is used up within the piece
                    state.column += static_cast<int>(out - piece_out);
                    return next;
                }
                piece_filled = true;
                break;
            }
            char c = *next++;
            if (c == '\t') {
                auto column = static_cast<unsigned>(state.column + (out - piece_out));
                std::memcpy(out, SPACES, TAB_WIDTH);
                out += TAB_WIDTH - column % TAB_WIDTH;
                continue;
            }
            if (c == '\r') continue; // dropped: takes no column
            if (c != '\n' && c != END_OF_TEXT) {
                *out++ = c; // another control byte: plain
                continue;
            }
            if (c == '\n') {
                out[0] = '\r';
                out[1] = '\n';
                out += 2;
            } else if (state.column == 0 && out == piece_out) { // 0x1A starting a piece
                state.finished = true;
                return next;
            }
            // An LF or a 0x1A ends the piece; the next one starts here.
            ++state.marks;
            state.room = PIECE_LENGTH;
            state.column = 0;
            if (next == end || out_limit - out < PIECE_OUTPUT) return next;
            piece_in = next;
            piece_out = out;
            if (left < SCAN_WIDTH) { // the old stop's bit goes back to what the byte there is
                uint64_t bit = uint64_t{1} << left;
                flagged = (flagged & ~bit) | (candidates & bit);
            }
            stop = next + std::min<long>(PIECE_LENGTH, end - next);
            left = stop - base;
            if (left < SCAN_WIDTH) flagged |= uint64_t{1} << left;
        }
        if (piece_filled) { // a piece that used up its room, on CRs or a long line
            ++state.marks;
            state.room = PIECE_LENGTH;
            state.column = 0;
            if (next == end || out_limit - out < PIECE_OUTPUT) return next;
            piece_in = next;
            piece_out = out;
            stop = next + std::min<long>(PIECE_LENGTH, end - next);
            continue;
        }
        // The rest of the scanned bytes holds nothing to decide.
        copy_short(next, base + SCAN_WIDTH - next, out);
        out += base + SCAN_WIDTH - next;
        next = base + SCAN_WIDTH;
    }
}

} // namespace

CopyResult copy_text(TextFile *input, TextFile *output, MarkSink show_marks) {
    CopyState state;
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
        add_output(output, static_cast<int>(out - out_start));
        use_input(input, static_cast<int>(next - window));
        if (state.finished) ++state.marks;
        show_marks(state.marks);
        state.marks = 0;
    }
    show_marks(state.marks);
    return CopyResult::copied;
}
