// Tab expansion of one piece of text.
#pragma once

// Distance between tab stops.
constexpr int TAB_WIDTH = 4;

// Copies length bytes of piece to expanded, each tab replaced by 1 to TAB_WIDTH
// spaces so that the next byte starts at a multiple of TAB_WIDTH and each CR
// dropped; columns count from the start of the piece. Every other byte, zero
// bytes included, is copied and takes one column. A terminator follows; the
// result is the number of bytes placed before it. expanded must hold
// TAB_WIDTH * length + 1 bytes.
int expand_piece(const char *piece, int length, char *expanded);
