// The console (standard output), diagnostics on standard error, and the end
// of the process.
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
// collected in large blocks; console_show_pending and the end write the rest.
void console_write_marks(long count);

// Writes out what the console holds when standard output is a terminal: called
// before the program waits for input typed on a terminal.
void console_show_pending();

// On a terminal, ends the console's line when the last byte given to it was
// not a line feed ("** Need a filename **\t", the marks), so that what comes
// next (a note on standard error, the shell's prompt) starts a line of its
// own, and writes out what the console holds. A console that is not a
// terminal gets nothing more. The end of the program does this too.
void console_end_line();

// Whether standard output and standard error reach the same place: one
// terminal, by whatever names, or one file or pipe.
bool console_shares_stderr();

// The first write to standard output that fails is reported on standard error;
// the console then shows nothing more, and the program ends with status 1.

// The length of text[0, size) cut to at most limit bytes, not inside a
// UTF-8 sequence: a diagnostic's cut keeps its characters whole.
size_t text_prefix(const char *text, size_t size, size_t limit);

// The longest diagnostic line, its line feed included.
constexpr size_t DIAGNOSTIC_LENGTH = 8192;

// Writes "tabexpand: what: reason\n" to standard error, the reason being the
// system's text for errno.
void report_error(const char *what);

// Writes "tabexpand: text\n" to standard error in one write, text cut to fit
// a line of DIAGNOSTIC_LENGTH bytes.
void report_line(const char *text);

// Writes "tabexpand: what: reason\n" to standard error in one write, so that
// lines of two programs on one terminal do not mix. A line longer than
// DIAGNOSTIC_LENGTH has its what cut, "..." marking the cut, so that it still
// ends with the reason (itself cut to half the line).
void report_problem(const char *what, const char *reason);

// Writes out pending console output and ends the process with the low 8 bits
// of status, or with 1 when status is 0 but the console could not be written.
// Open files are not closed: output still in their buffers is lost.
[[noreturn]] void end_program(int status);
