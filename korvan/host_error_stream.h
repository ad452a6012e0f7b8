// Standard error written without waiting: what korvan adds there (its
// diagnostics and the status line's erasures) must not hold up a send when
// standard error cannot take it (a terminal stopped by Ctrl-S, a pipe whose
// reader has stopped reading). What it cannot take at once is held back, in
// order, and written when it takes it: at the next write here, or at the
// end of the process, after the run has put everything else back.
#pragma once

#include <cstddef>

// Writes count bytes after those held back, without waiting; what standard
// error cannot take now is held back. When more is held back than there is
// room for (64 KiB), what is held is written first, waiting.
void host_error_put(const char *bytes, size_t count);

// Writes what it can of the bytes held back, without waiting; true when none
// is left (or none was).
bool host_error_catch_up();

// Writes every byte held back, waiting for standard error as long as it
// takes; bytes that it refuses for good (a closed pipe) are dropped. Called
// at the end of the process (through atexit, registered when a byte is first
// held back), and before a write to where standard error goes
// (host_error_keep_order).
void host_error_write_held();

// Before a write to handle: when bytes are held back and handle reaches
// where standard error goes (standard error itself, its file, pipe or
// terminal), writes them first, waiting, so that the two keep their order.
void host_error_keep_order(int handle);

// Writes what it can of the bytes held back, once, without waiting, and
// drops the rest: for the ending signals' handler (it is
// async-signal-safe). True when nothing was left held back.
bool host_error_write_held_at_once();

// Standard error opened once more, non-blocking, on an open file description
// of its own, so that it can be written without waiting while standard error
// itself is left as the shell handed it over: through /proc, or for a
// terminal without /proc by its name. Only where opening it again is
// harmless: a pipe, a FIFO or a terminal that is not a pty master (opened
// again, /proc/self/fd/2 of a pty master is a new pty that nobody reads).
// -1 for anything else, and when it cannot be opened again: then it is
// written by host_stderr_write_polled.
int host_stderr_open_again();

// One write to standard error itself that does not wait for room: when poll
// finds some, at most PIPE_BUF bytes. The number written, or -1 with errno
// saying why (EAGAIN when it has no room now).
long host_stderr_write_polled(const char *bytes, size_t count);
