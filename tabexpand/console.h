// The console: what the program shows on standard output (its messages, the
// progress marks, the answers to --help and --version).
#pragma once

#include <cstring>

// Shows length bytes of text, zero bytes included, every LF as CR LF. Output is
// collected and written at the end of each call when standard output is a
// terminal, else when the buffer fills, and always before the program ends.
void console_write_bytes(const char *text, int length);

// Shows text up to its terminator, as console_write_bytes does.
inline void console_write(const char *text) {
    console_write_bytes(text, static_cast<int>(std::strlen(text)));
}

// Writes text to standard output as it is, LF line ends kept, after what the
// console holds: for plain lines such as the answers to --help and --version,
// which are not console text. A failure is the console's (see below).
void console_write_plain(const char *text);

// Shows format with its first %s replaced, in full, by argument.
void console_print(const char *format, const char *argument);

// Shows count progress marks "* ". On a terminal they are written when a tenth
// of a second has passed since the console was last written, else they are
// collected in large blocks; console_show_pending and console_finish write the rest.
void console_write_marks(long count);

// Writes out what the console holds when standard output is a terminal: called
// before the program waits for input typed on a terminal.
void console_show_pending();

// On a terminal, ends the console's line when the last byte given to it was
// not a line feed ("** Need a filename **\t", the marks), so that what comes
// next (a note on standard error, the shell's prompt) starts a line of its
// own, and writes out what the console holds. A console that is not a
// terminal gets nothing more. console_finish does this too.
void console_end_line();

// Whether standard output and standard error reach the same place: one
// terminal, by whatever names, or one file or pipe.
bool console_shares_stderr();

// Where standard output and standard error reach one place, writes out what
// the console holds, so that a line written there next follows the text
// shown before it: on a terminal it ends the line first, as console_end_line
// does; a file or a pipe gets the bytes held, nothing added. The write may
// wait, as every console write does.
void console_show_before_diagnostic();

// The first write to standard output that fails is reported on standard error;
// the console then shows nothing more, and console_finish returns false.

// Does what console_end_line does, then writes out what the console holds
// on any standard output. Returns false when a write to standard output
// failed at any time: the run did not show everything it was asked to.
bool console_finish();
