// The input file, read in large blocks and handed out a stretch or one byte
// at a time.
#pragma once

#include <cstddef>
#include <cstdint>

// The block and the two indexes into it.
constexpr size_t INPUT_BLOCK_SIZE = size_t{256} * 1024;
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

// The bytes waiting in the block, read anew when it is used up: their number,
// with *bytes pointing at them, 0 at end of file, -1 on an error. They stay
// in place until input_use takes them.
inline long input_waiting(int handle, const uint8_t **bytes) {
    if (input_next == input_count) {
        long got = input_read_block(handle);
        if (got <= 0) return got;
        input_count = static_cast<size_t>(got);
        input_next = 0;
    }
    *bytes = input_block + input_next;
    return static_cast<long>(input_count - input_next);
}

// Takes the first count of the bytes that input_waiting showed.
inline void input_use(size_t count) { input_next += count; }

// Reads one byte: 1 and the byte, 0 at end of file, -1 on an error.
inline int read_input_byte(int handle, uint8_t *byte) {
    const uint8_t *waiting = nullptr;
    const long got = input_waiting(handle, &waiting);
    if (got <= 0) return got < 0 ? -1 : 0;
    *byte = *waiting;
    input_use(1);
    return 1;
}

// Whether a read has failed.
bool input_failed();
