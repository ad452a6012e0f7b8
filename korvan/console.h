// The console stream: standard output behind a 512-character buffer that the
// hex stream and the messages share, so both appear in the order made.
#pragma once

#include <cstddef>
#include <cstdint>

// Starts the console of a run on its descriptor: standard output (1), or
// standard error (2) when the stream itself goes to standard output. Nothing
// pending, written every 512 characters, the descriptor asked anew whether it
// is a terminal, and not dropped. by_lines: korvan's diagnostics reach the
// same place, so every line is written as it ends and the two keep their
// order. Called before the first character.
void console_begin(int descriptor = 1, bool by_lines = false);

// The descriptor the console writes to.
int console_descriptor();

// Whether standard error shows the console text already: the console is
// standard error, or standard output reaches the same terminal, file or
// pipe.
bool console_shares_stderr();

// Appends one character.
void console_put(uint8_t c);

// Appends a record line, which ends in CR LF and holds no other CR or LF:
// copied whole where the console is redirected, else one character at a time
// as console_put takes it (a terminal's line feed gets its carriage return,
// and with by_lines the line is written as it ends).
void console_put_line(const uint8_t *line, size_t length);

// Prints a message: %x is a 16-bit value in upper-case hexadecimal, %d a
// 16-bit value as a signed decimal number, %s a text.
void console_print(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Writes out everything pending. The first failed write to standard output
// is reported on standard error, and the console is dropped from then on.
void console_flush();

// Ends the run's console: on a terminal a line left open gets its line end
// (CR LF), so that what follows the run starts a line of its own; a
// redirected stream gets nothing more. Then writes out everything pending.
void console_end();

// Whether every character so far has reached the console.
bool console_ok();

// Whether nothing but the console takes the stream (no file, no serial
// device; with X off, nothing at all): when its reader goes away, the
// process ends at once by SIGPIPE, as filters in a pipeline end.
void console_no_other_taker(bool none);

// Writes out what is pending and from now on every line as it ends, also
// where redirected, as a terminal gets it: for paced runs and runs with the
// serial device, so that a run ended by a signal part way leaves in the
// console's file or pipe everything up to its last line feed.
void console_write_each_line();

// From now on, when standard output is redirected, the stream is written in
// large blocks (several of 512 characters at a time). For runs without a
// pause or a device: nobody watches such a stream arrive character by
// character.
void console_gather_blocks();
