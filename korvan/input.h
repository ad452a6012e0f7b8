// The input file, read in large blocks and handed out one byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>

struct InputBuffer {
    size_t next;  // index of the next byte to hand out
    size_t count; // bytes in data
    uint8_t data[64 * 1024];
};

extern InputBuffer input_buffer;

// Starts reading a newly opened input; name is used in diagnostics.
void input_begin(const char *name);

// Reads the next block; the result is that of read_input_byte.
int input_refill(int handle, uint8_t *byte);

// Reads one byte: 1 and the byte, 0 at end of file, -1 on an error.
inline int read_input_byte(int handle, uint8_t *byte) {
    if (input_buffer.next < input_buffer.count) {
        *byte = input_buffer.data[input_buffer.next++];
        return 1;
    }
    return input_refill(handle, byte);
}

// Whether a read has failed; the first failure is reported on standard error.
bool input_failed();
