// Output collected in a block and written a block at a time: a full block
// goes out when the next byte arrives, the rest at the end.
#pragma once

#include "output_channel.h"

#include <cstddef>
#include <cstdint>

struct BlockOutput {
    OutputChannel *channel; // where the blocks go; its first failure is remembered there
    uint8_t *block;         // room for limit bytes
    size_t limit;           // bytes written at a time
    size_t fill;            // bytes waiting
};

// Appends count bytes. A full block goes out when a byte arrives that would
// not fit in it.
void block_output_append(BlockOutput *out, const uint8_t *bytes, size_t count);

// Writes what is waiting.
void block_output_flush(BlockOutput *out);
