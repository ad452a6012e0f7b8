// Terminals: which terminal a descriptor reaches, and the line settings of a
// terminal written to for the run.
#pragma once

// Whether the two descriptors reach one terminal, by whatever name (/dev/tty
// included) each was opened.
bool host_same_terminal(int handle, int other);

// Whether the descriptor writes to the terminal that standard error is.
bool host_on_stderr_terminal(int handle);

// For a terminal that is not the user's own (the controlling terminal, or
// standard output's or error's), saves its settings and switches off, for
// the run, everything that changes, adds or echoes bytes: output processing,
// echo, canonical input, signal characters and the CR and NL mappings of
// input. Speed, character size, parity, stop bits and flow control stay as
// they were set. Anything else (a file, a printer, a FIFO, the user's own
// terminal) is left as it is. Room for two terminals, one for each output
// channel. False, with errno saying why, for a terminal whose settings could
// not be read or set; a descriptor whose settings query says it is no
// terminal (ENOTTY, or EINVAL as block devices and some printers answer) is
// none.
bool host_line_make_raw(int handle);

// Whether host_line_make_raw set the terminal raw and saved its settings.
bool host_line_is_raw(int handle);

// Waits until the terminal has sent everything written to it, then puts back
// the settings that host_line_make_raw saved, even when the wait failed.
// False, with errno saying why (the first failure), when either failed.
bool host_line_restore(int handle);

// Puts back every saved terminal's settings at once, without waiting for
// its output: for the ending signals' handler (it is async-signal-safe).
void host_lines_put_back();
