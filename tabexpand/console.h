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

// Shows format with each %s replaced, in full, by the next of the null-ended
// arguments; a %s left over when they run out is shown as it is.
void console_print_list(const char *format, const char *const *arguments);

// Shows format with each %s replaced, in full, by the next string argument.
template <typename... Strings> void console_print(const char *format, Strings... arguments) {
    const char *const list[] = {arguments..., nullptr};
    console_print_list(format, list);
}

// Writes "tabexpand: what: reason\n" to standard error, the reason being the
// system's text for errno.
void report_error(const char *what);

// Writes "tabexpand: what: reason\n" to standard error.
void report_problem(const char *what, const char *reason);

// Writes out pending console output and ends the process with the low 8 bits
// of status. Open files are not closed: output still in their buffers is lost.
[[noreturn]] void end_program(int status);
