// A status line at the foot of the terminal that standard error is: drawn
// over and over in place, and erased before any diagnostic is written.
#pragma once

// Opens the line; fails when standard error is not a terminal.
bool host_status_line_open();

// Draws text over the line, cut to the terminal's width. Never waits: what
// the terminal cannot take at once is dropped, and the next drawing mends it.
void host_status_line_show(const char *text);

// Erases the line, waiting for the terminal, and closes it.
void host_status_line_close();

// Erases the line shown, if any, and keeps it open, waiting for the
// terminal to take the blanks: before a diagnostic.
void host_status_line_erase();

// The same without ever waiting: what the terminal cannot take at once is
// dropped. For the ending signals' handler (it is async-signal-safe).
void host_status_line_erase_at_once();
