// The input file, read in large blocks and handed out a stretch at a time.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens a file or device name as the input and starts
// reading it from its first byte; false, with *reason set to the errno that
// says why, when it cannot be opened. The name is used in diagnostics.
bool input_open(const char *name, int *reason);

// Hands out the next bytes of the input in place, at most `most` (1 or more) of
// them and never more than the block holds, reading the next block when the one in
// hand is used up: their number, with *bytes pointing at them, 0 at end of
// file, -1 on an error (reported on standard error). They count as read, and
// stay in place until the next call. Once a read has given the end or an
// error, every later call gives the same without reading again.
long input_take(size_t most, const uint8_t **bytes);

// The input's descriptor; -1 when it is not open.
int input_handle();

// The input's size in bytes, when it is a regular file; -1 otherwise.
long long input_size();

// Whether a read has failed.
bool input_failed();

// Closes the input.
void input_close();
