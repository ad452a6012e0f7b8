// The copy with tab expansion: the input read in pieces, each piece expanded
// into the output.
#pragma once

#include "expand_window.h" // TAB_WIDTH, next_stop and PIECE_LENGTH: the piece rules' figures

struct TextFile;

enum class CopyResult { copied, read_failed, write_failed };

// Receives the number of progress marks due since its last call.
using MarkSink = void (*)(long count);

// Copies input to output piece by piece. A piece ends after its LF, after
// PIECE_LENGTH bytes, at a 0x1A (used up, not copied) or at the end of the
// input. Within a piece each tab becomes 1 to TAB_WIDTH spaces so that the next
// byte starts at a multiple of TAB_WIDTH counted from the start of the piece,
// each CR is dropped and takes no column, each LF becomes CR LF, and every other
// byte, zero bytes included, is copied and takes a column. A piece that stores
// nothing and ends at a 0x1A or the end of the input ends the copy; one spent
// on CRs alone does not. show_marks gets one mark per piece and one for the end,
// after each transfer of input, unless the output has failed by then. The
// result says which stream failed, errno why; after a read failure the output
// holds the expansion of everything read before it.
//
// When end_of_text is given and a 0x1A that starts a piece ended the copy, it
// receives where: the 0x1A's offset in the input, counted from 0, and how many
// input bytes after it had been read with it (which the copy leaves out).
struct EndOfText {
    long long at = -1; // -1: no 0x1A ended the copy
    long long read_after = 0;
};
CopyResult copy_text(TextFile *input, TextFile *output, MarkSink show_marks,
                     EndOfText *end_of_text = nullptr);
