// Output collected in a block and written a block at a time: whole lines
// are built in place at its end, a full block goes out when the next byte
// arrives, and what lay past it moves to the start.
#pragma once

#include "output_channel.h"

#include <cstddef>
#include <cstdint>

struct BlockOutput {
    OutputChannel *channel; // where the blocks go; its first failure is remembered there
    uint8_t *block;         // limit bytes, and room past them for the longest line added
    size_t limit;           // bytes written at a time
    size_t fill;            // bytes waiting
};

// Where the next bytes go: the room past the waiting ones.
inline uint8_t *block_output_space(const BlockOutput &out) { return out.block + out.fill; }

// Counts count bytes just placed at block_output_space. Once more than a
// block is waiting, the block goes out and the rest moves to the start.
void block_output_add(BlockOutput *out, size_t count);

// Writes what is waiting.
void block_output_flush(BlockOutput *out);
