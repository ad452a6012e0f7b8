// The operating system beneath the converter: files and devices by name,
// raw reads and writes, standard output, standard error and the pacing
// clock. Nothing above this layer makes a system call.
#pragma once

#include <cstddef>
#include <cstdint>

// The host device that a DOS device name (CON, AUX, COM1, LPT1, PRN, NUL, in
// any case, with or without a trailing colon) stands for; nullptr for a name
// that is a disk file.
const char *host_device_path(const char *name);

// Opens a file or device name for reading; returns a descriptor or -1.
int host_open_input(const char *name);

// Creates (or empties) a file, or opens a device, for writing. Refuses, with
// a reason on standard error, a name that is the open input file itself.
// Returns a descriptor or -1.
int host_create_output(const char *name, int input_handle);

// Opens the serial device that stands for AUX; returns a descriptor or -1,
// with the reason on standard error. Line settings are left as they are.
int host_open_aux();

// Reports the last failed system call on the auxiliary device.
void host_warn_aux();

// Reads up to count bytes: the number read, 0 at end of file, -1 on an error.
long host_read(int handle, uint8_t *bytes, size_t count);

// Writes all count bytes; false on an error.
bool host_write(int handle, const uint8_t *bytes, size_t count);

// Closes a descriptor; false on an error.
bool host_close(int handle);

// Whether the descriptor is a regular file.
bool host_is_regular_file(int handle);

// Prepares the process for pacing: timers end within a nanosecond of their
// deadline instead of the default 50 microseconds late. Called once at start.
void host_start();

// The pacing clock: monotonic, in nanoseconds.
constexpr long long PAUSE_UNIT_NS = 100'000; // one count of W or M
long long host_clock_ns();

// Waits until the clock reaches the deadline, and never returns before it.
void host_wait_until(long long deadline_ns);

// Waits count units of PAUSE_UNIT_NS from now.
inline void host_pause(int count) { host_wait_until(host_clock_ns() + count * PAUSE_UNIT_NS); }

// The size of a regular file in bytes; -1 for anything else.
long long host_file_size(int handle);

// Standard output.
bool host_stdout_is_terminal();
// Whether standard output and standard error are the same terminal.
bool host_stdout_shares_stderr_terminal();

// A status line at the foot of the terminal that standard error is: drawn
// over and over in place, and erased before any diagnostic is written.
// Opening fails when standard error is not a terminal.
bool host_status_line_open();
// Draws text over the line, cut to the terminal's width. Never waits: what
// the terminal cannot take at once is dropped, and the next drawing mends it.
void host_status_line_show(const char *text);
// Erases the line, waiting for the terminal, and closes it.
void host_status_line_close();
void host_write_stdout(const char *bytes, size_t count);

// Prints "korvan: what: message" on standard error; a null message prints
// the reason of the last failed system call.
void host_warn(const char *what, const char *message = nullptr);
