// A status line at the foot of the terminal that standard error is: drawn
// over and over in place, and erased before any diagnostic is written.
#pragma once

// Opens the line; fails when standard error is not a terminal.
bool host_status_line_open();

// Draws text over the line, cut to the terminal's width. Never waits: what
// the terminal cannot take at once is dropped, and the next drawing mends
// it. Nothing is drawn while standard error holds bytes back
// (host_error_stream) that it still cannot take.
void host_status_line_show(const char *text);

// Erases the line and closes it. Never waits.
void host_status_line_close();

// Erases the line shown, if any, and keeps it open: before a diagnostic.
// Never waits: the blanks that the terminal cannot take at once are held
// back with the diagnostic and written in order later.
void host_status_line_erase();

// The same for the ending signals' handler (it is async-signal-safe): what
// the terminal cannot take at once is dropped.
void host_status_line_erase_at_once();
