// Files and devices by name: opening, reading, writing and closing them, and
// what kind of file a descriptor is.
#pragma once

#include <cstddef>
#include <cstdint>

// The host device that a DOS device name (CON, AUX, COM1, LPT1, PRN, NUL, in
// any case, with or without a trailing colon) stands for; nullptr for a name
// that is a disk file. An empty KORVAN_AUX or KORVAN_PRN counts as unset.
const char *host_device_path(const char *name);

// Whether name, as typed, is a DOS device name that also names an existing
// file or folder in the current folder, which the device hides; if so, note
// (of size bytes) says which device it is and how to reach the file:
// "nul is the null device /dev/null (./nul names the file)", or "the
// folder".
bool host_device_hides_file(const char *name, char *note, size_t size);

// Opens a file or device name for reading; returns a descriptor, or -1 with
// errno saying why. A folder is refused (EISDIR).
int host_open_input(const char *name);

// Opens a file or device name for writing without emptying it: a disk file
// that does not exist is created with mode (under the umask); one that exists
// keeps its own; a device name never creates a file, so its host path must
// exist. Returns a descriptor, or -1 with errno saying why.
int host_open_output(const char *name, unsigned mode = 0666);

// The mode a new output file gets from the input it is made of, so that it
// is never more readable than the input and always readable and writable by
// its owner: 0600 and the input's read and write bits for group and others
// when the input is a regular file; 0666 for a pipe, a FIFO, a socket or a
// device, which have no such bits to keep.
unsigned host_output_mode(int input);

// Whether the two descriptors are one and the same regular file, pipe or
// FIFO (the same device and inode): what is written to one would be read
// from the other. A terminal or a socket carries two directions and is
// never the same file.
bool host_same_file(int handle, int other);

// The same test for the file or device that a name stands for, looked up
// without opening it; false when the name leads nowhere.
bool host_name_is_file_of(const char *name, int handle);

// Which of standard output (1) and standard error (2) a name for F stands
// for: /dev/stdout, /dev/fd/1 and /proc/self/fd/1 (and the same for 2), or
// a name that leads to the very file, pipe or terminal the descriptor is;
// 0 for neither. The null device keeps nothing, so a name for it is not
// taken as the standard stream that /dev/null stands in for.
int host_standard_stream_named(const char *name);

// A second descriptor for the open file of handle, with its offset shared;
// -1 with errno saying why.
int host_duplicate(int handle);

// Empties a regular file; other files and devices are left alone. False,
// with errno saying why, when the file cannot be emptied.
bool host_empty_file(int handle);

// Whether the descriptor is a regular file.
bool host_is_regular_file(int handle);

// Whether the descriptor is a pipe, a FIFO or a socket.
bool host_is_pipe_or_socket(int handle);

// The size of a regular file in bytes; -1 for anything else.
long long host_file_size(int handle);

// The offset that the next write to a regular file goes to; -1 on an error.
long long host_file_offset(int handle);

// Cuts a regular file to its first length bytes; false, with errno saying
// why, on an error.
bool host_cut_file(int handle, long long length);

// Reads up to count bytes: the number read, 0 at end of file, -1 on an error.
long host_read(int handle, uint8_t *bytes, size_t count);

// Writes all count bytes, waiting for a non-blocking descriptor that is full
// for now; false, with errno saying why, on an error.
bool host_write(int handle, const uint8_t *bytes, size_t count);

// Closes a descriptor; false, with errno saying why, on an error.
bool host_close(int handle);
