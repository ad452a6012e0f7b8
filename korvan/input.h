// The input file, read in large blocks and handed out one byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>

// The block and its two indexes are separate variables, and the refill
// touches neither index, so that the next index can stay in a register.
constexpr size_t INPUT_BLOCK_SIZE = size_t{64} * 1024;
extern uint8_t input_block[INPUT_BLOCK_SIZE];
extern size_t input_next;  // index of the next byte to hand out
extern size_t input_count; // bytes in the block

// Opens a file or device name as the input (input_handle) and starts
// reading it from its first byte; false, with errno saying why, when it
// cannot be opened. The name is used in diagnostics.
bool input_open(const char *name);

// Reads the next block: the number of bytes read, 0 at end of file, -1 on
// an error (the first one is reported on standard error).
long input_read_block(int handle);

// Reads one byte: 1 and the byte, 0 at end of file, -1 on an error.
inline int read_input_byte(int handle, uint8_t *byte) {
    if (input_next == input_count) {
        long got = input_read_block(handle);
        if (got <= 0) return got < 0 ? -1 : 0;
        input_count = static_cast<size_t>(got);
        input_next = 0;
    }
    *byte = input_block[input_next++];
    return 1;
}

// Whether a read has failed.
bool input_failed();
