/*
 * Copies bytes into the caller's block, append calling flush to make room.
 */
#include "block_output.h"

#include <algorithm>
#include <cstring>

void block_output_append(BlockOutput *out, const uint8_t *bytes, size_t count) {
    while (count > 0) {
        if (out->fill == out->limit) block_output_flush(out);
        // With limit 4 and fill 3, six bytes go in as 1, 4 and 1.
        const size_t part = std::min(count, out->limit - out->fill);
        memcpy(out->block + out->fill, bytes, part);
        out->fill += part;
        bytes += part;
        count -= part;
    }
}

void block_output_flush(BlockOutput *out) {
    if (out->fill > 0) channel_put(out->channel, out->block, out->fill);
    // Emptied whatever channel_put did, so append finds room again.
    out->fill = 0;
}
