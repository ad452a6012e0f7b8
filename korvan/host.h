// The operating system beneath the converter: the standard descriptors,
// files and devices by name, raw reads and writes, standard output, the
// diagnostics on standard error and the pacing clock. Nothing above this
// layer makes a system call. The layer answers questions and carries out
// requests; what a run does about an answer is decided above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// Readies the process before anything is opened: each of descriptors 0, 1
// and 2 that is closed is opened on /dev/null (0 for reading, 1 and 2 for
// writing), so that no file opened later takes its place, and SIGPIPE is
// ignored, so that a closed pipe on standard output is a failed write; and
// timers end within a nanosecond of their deadline instead of the default
// 50 microseconds late, for the pacing. False, said on standard error,
// when /dev/null cannot be opened.
bool host_start();

// The host device that a DOS device name (CON, AUX, COM1, LPT1, PRN, NUL, in
// any case, with or without a trailing colon) stands for; nullptr for a name
// that is a disk file. An empty KORVAN_AUX or KORVAN_PRN counts as unset.
const char *host_device_path(const char *name);

// Opens a file or device name for reading; returns a descriptor, or -1 with
// errno saying why.
int host_open_input(const char *name);

// Opens a file or device name for writing without emptying it: a disk file
// that does not exist is created; a device name never creates a file, so its
// host path must exist. Returns a descriptor, or -1 with errno saying why.
int host_open_output(const char *name);

// Whether the two descriptors are one and the same regular file (the same
// device and inode).
bool host_same_file(int handle, int other);

// Empties a regular file; other files and devices are left alone. False,
// with errno saying why, when the file cannot be emptied.
bool host_empty_file(int handle);

// Reads up to count bytes: the number read, 0 at end of file, -1 on an error.
long host_read(int handle, uint8_t *bytes, size_t count);

// Writes all count bytes; false, with errno saying why, on an error.
bool host_write(int handle, const uint8_t *bytes, size_t count);

// Closes a descriptor; false, with errno saying why, on an error.
bool host_close(int handle);

// The block writer: large blocks written by a thread of its own, so that the
// block that is full is written while the next one is built. It serves the
// regular output file and a redirected standard output in runs without
// pauses; devices, terminals and paced runs write at once. Each user owns
// WRITER_BLOCKS blocks and fills them in turn. The thread writes the blocks
// of all users in the order they were handed over, so the system sees the
// writes that writing each block at once would make, in the same order; a
// diagnostic waits until the blocks handed over before it are written.
constexpr int WRITER_BLOCKS = 3;

// Makes the descriptor a user of the writer, filling blocks[0] first; the
// thread starts with the first block handed over. Returns the user's number,
// or -1 for a device (neither a regular file, a pipe nor a socket) or when
// the writer has no room for another user: the caller then writes its blocks
// itself.
int host_writer_start(int handle, uint8_t *const blocks[WRITER_BLOCKS]);
// The same for standard output.
int host_writer_start_stdout(uint8_t *const blocks[WRITER_BLOCKS]);

// Hands over the first count bytes of the block being filled and returns the
// block to fill next, once it is free. When the thread cannot be started the
// block is written at once. nullptr, with errno saying why, when a write of
// this user has failed: that block and the later ones are not written.
uint8_t *host_writer_put(int number, size_t count);

// Waits until the user's blocks handed over are written, writes the first
// count bytes of the block being filled, and ends the user (the thread ends
// with its last user). False, with errno saying why, when a write of this
// user has failed, also when a put has already said so.
bool host_writer_end(int number, size_t count);

// Whether the descriptor is a regular file.
bool host_is_regular_file(int handle);

// The line settings of a terminal written to for the run.
enum class LineSetup {
    not_terminal, // a file, a printer, a FIFO: used as it is
    users_own,    // the controlling terminal, or standard output's or error's: never changed
    made_raw,     // saved and set raw; host_line_restore puts it back
    failed,       // a terminal whose settings could not be read or set; errno says why
};

// For a terminal that is not the user's own, saves its settings and switches
// off, for the run, everything that changes, adds or echoes bytes: output
// processing, echo, canonical input, signal characters and the CR and NL
// mappings of input. Speed, character size, parity, stop bits and flow
// control stay as they were set. From then on until its restore, SIGINT,
// SIGTERM and SIGHUP put the saved settings back at once, erase the status
// line, and end the process by the same signal. Room for two terminals, one
// for each output channel.
LineSetup host_line_make_raw(int handle);

// Waits until the terminal has sent everything written to it, then puts back
// the settings that host_line_make_raw saved, even when the wait failed.
// False, with errno saying why (the first failure), when either failed.
bool host_line_restore(int handle);

// Whether the two descriptors reach one terminal, by whatever name (/dev/tty
// included) each was opened.
bool host_same_terminal(int handle, int other);

// Whether the descriptor writes to the terminal that standard error is.
bool host_on_stderr_terminal(int handle);

// The pacing clock: monotonic, in nanoseconds.
constexpr long long PAUSE_UNIT_NS = 100'000; // one count of W or M
long long host_clock_ns();

// A time on the pacing clock as the system's timers take it: whole seconds
// and the nanoseconds past them.
timespec host_timespec(long long ns);

// Waits until the clock reaches the deadline, and never returns before it.
// It sleeps until shortly before the deadline and watches the clock for the
// rest; how shortly follows the wake-ups of this run's earlier sleeps.
void host_wait_until(long long deadline_ns);

// Waits count units of PAUSE_UNIT_NS from now.
inline void host_pause(int count) { host_wait_until(host_clock_ns() + count * PAUSE_UNIT_NS); }

// The size of a regular file in bytes; -1 for anything else.
long long host_file_size(int handle);

// Standard output. A failed write returns false, with errno saying why.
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
bool host_write_stdout(const char *bytes, size_t count);

// Diagnostics on standard error, one line each: "korvan: what: reason".
// report_error takes the reason of the last failed system call (errno).
void report_error(const char *what);
void report_problem(const char *what, const char *reason);
