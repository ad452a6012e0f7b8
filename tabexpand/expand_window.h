// The copy's inner loop: the figures of the piece rules it applies, the state
// it carries from one transfer of input to the next, and the loop itself.
#pragma once

// Distance between tab stops.
constexpr int TAB_WIDTH = 4;

// The tab stop after column (counted from 0): where a tab at that column
// moves the next byte, 1 to TAB_WIDTH columns on. A column is never
// negative; taken as unsigned, the remainder needs no sign correction.
constexpr int next_stop(int column) {
    return column + TAB_WIDTH - static_cast<int>(static_cast<unsigned>(column) % TAB_WIDTH);
}

// Input bytes a piece consumes at most: a line with its LF, or the next stretch
// of a longer one. CRs count towards it although they are dropped.
constexpr int PIECE_LENGTH = 254;

// Bytes looked at together: the bits of one 64-bit word, on every target.
constexpr int SCAN_WIDTH = 64;

// Output one piece may need: every byte a tab of TAB_WIDTH spaces, and the
// bytes stored past the last one.
constexpr int PIECE_OUTPUT = TAB_WIDTH * PIECE_LENGTH + SCAN_WIDTH;

// Where a copy stands between two transfers of input.
struct CopyState {
    int room = PIECE_LENGTH; // input bytes the current piece may still consume
    int column = 0;          // characters the current piece placed from earlier input
    long marks = 0;          // marks due
    bool finished = false;   // a piece that stored nothing ended at a 0x1A
};

// Expands the input bytes [next, end) into out, piece after piece, until they
// are used up, the copy finishes, or a block of input begins with less than
// room for a piece's output before out_limit. Returns where the input stopped
// and advances out. Up to 2 * SCAN_WIDTH bytes past end are read, and up
// to SCAN_WIDTH bytes past what is placed may be written. SSE2 on x86-64,
// portable loops elsewhere.
const char *expand_window(const char *next, const char *end, char *&out, const char *out_limit,
                          CopyState &state);
