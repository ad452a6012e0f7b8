// The console stream: standard output behind a 512-character buffer that the
// hex stream and the messages share, so both appear in the order made.
#pragma once

#include <cstdint>

// Appends one character.
void console_put(uint8_t c);

// Prints a message: %x is a 16-bit value in upper-case hexadecimal, %d a
// 16-bit value as a signed decimal number, %s a text.
void console_print(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Writes out everything pending. The first failed write to standard output
// is reported on standard error, and the console is dropped from then on.
void console_flush();

// Whether every character so far has reached standard output.
bool console_ok();
