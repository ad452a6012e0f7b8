// Bytes written as pairs of upper-case hexadecimal digits, high nibble first.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the n bytes as 2 * n digits at `at`, adds their values to *sum and
// returns the end. On x86-64 sixteen bytes are converted and summed at a time
// with SSE2, which every such processor has; elsewhere, and for the last few
// bytes, put_hex_bytes_portable does it.
uint8_t *put_hex_bytes(uint8_t *at, const uint8_t *bytes, size_t n, unsigned *sum);

// The same from a table of the 256 digit pairs, one byte at a time.
uint8_t *put_hex_bytes_portable(uint8_t *at, const uint8_t *bytes, size_t n, unsigned *sum);
