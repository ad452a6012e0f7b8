// The diagnostics on standard error: "tabexpand: what: reason" lines, each
// written in one write and cut to fit DIAGNOSTIC_LENGTH bytes.
#pragma once

#include <cstddef>
#include <string_view>

// The length of text[0, size) cut to at most limit bytes, not inside a
// UTF-8 sequence: a diagnostic's cut keeps its characters whole.
size_t text_prefix(const char *text, size_t size, size_t limit);

// What every diagnostic line starts with.
constexpr std::string_view DIAGNOSTIC_PREFIX = "tabexpand: ";

// The longest diagnostic line, its line feed included.
constexpr size_t DIAGNOSTIC_LENGTH = 8192;

// Called before a diagnostic line is written.
using DiagnosticHook = void (*)();

// Sets the function called before each line is written, such as one that
// writes out what the console holds where standard output and standard error
// reach one place, so that the line follows the text shown before it; null
// for none, as at the start.
void before_each_diagnostic(DiagnosticHook hook);

// Sends the lines that follow to standard output instead of standard error:
// for the line that says standard error is the input.
void diagnostics_to_standard_output();

// Writes "tabexpand: what: reason\n" to standard error, the reason being the
// system's text for errno.
void report_error(const char *what);

// Writes "tabexpand: text\n" to standard error in one write, text cut to fit
// a line of DIAGNOSTIC_LENGTH bytes.
void report_line(const char *text);

// Writes "tabexpand: what: reason\n" to standard error in one write, so that
// lines of two programs on one terminal do not mix. The reason is kept whole:
// a line longer than DIAGNOSTIC_LENGTH has its what cut, "..." marking the
// cut. Only a reason too long for the line by itself (none of the program's
// is) loses its end.
void report_problem(const char *what, const char *reason);
