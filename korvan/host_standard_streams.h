// The process's standard streams: readied at start-up, and standard output
// written.
#pragma once

#include <cstddef>

// Readies the process before anything is opened: each of descriptors 0, 1
// and 2 that is closed is opened on /dev/null (0 for reading, 1 and 2 for
// writing), so that no file opened later takes its place; SIGPIPE and
// SIGXFSZ are ignored, so that a closed pipe on standard output and a write
// past a file-size limit are failed writes (EPIPE, EFBIG) instead of the end
// of the process; and the timer slack is set to 1 nanosecond instead of the
// default 50 microseconds, for the pacing (sleeps still end some tens of
// microseconds late; host_clock.cpp allows for that). False, said
// on standard error, when /dev/null cannot be opened.
bool host_start();

// Whether the descriptor is a terminal.
bool host_is_terminal(int handle);

// Whether the descriptor and standard error reach the same place: one
// terminal, by whatever names, or one file or pipe.
bool host_shares_stderr(int handle);

// For a run whose stream goes to standard error itself: keeps standard
// error's file on a descriptor of its own, which it returns, and points
// standard error at what standard output is, so that korvan's own lines stay
// out of the stream. -1, with standard error left as it is, when no
// descriptor is left.
int host_stderr_set_aside();

// Writes all count bytes to standard output; false, with errno saying why,
// on an error.
bool host_write_stdout(const char *bytes, size_t count);
