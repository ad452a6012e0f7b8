// Diagnostics on standard error, one line each: "korvan: what: reason".
#pragma once

// The reason is the text of the last failed system call (errno).
void report_error(const char *what);

// The status line, if shown, is erased first; the line is written in one
// write, of at most 8 KiB: a longer one keeps its reason (itself cut to half
// that) and has its what cut, "..." marking the cut. Without a reason
// (nullptr) the line is "korvan: what" alone, for a note that is one
// sentence. Never waits for standard error: what it cannot take at once is
// held back (host_error_stream); only the console's write-out before it
// (report_after) may wait.
void report_problem(const char *what, const char *reason);

// The same line on standard output, for a run whose standard error is the
// input; a write that may wait, as the console's do.
void report_problem_on_stdout(const char *what, const char *reason);

// From now on calls write_out (nullptr: nothing) before each line: the
// console's write-out, where the console's text and standard error reach one
// file or pipe, so that what the console holds comes first and the two keep
// the order they were made in. It may wait, as every console write does. A
// line that write_out itself reports (the console's failed write) is written
// without calling it again.
void report_after(void (*write_out)());
