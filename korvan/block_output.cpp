/*
 * Cuts appended bytes into limit-sized writes and leaves the remainder for the flush.
 */
#include "block_output.h"

#include <cstring>

void block_output_add(BlockOutput *out, size_t count) {
    out->fill += count;
    while (out->fill > out->limit) {
        channel_put(out->channel, out->block, out->limit);
        out->fill -= out->limit;
        // The two ranges overlap when more than limit bytes remain, hence memmove.
        memmove(out->block, out->block + out->limit, out->fill);
    }
}

void block_output_flush(BlockOutput *out) {
    if (out->fill > 0) channel_put(out->channel, out->block, out->fill);
    out->fill = 0;
}
