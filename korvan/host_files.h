// Files and devices by name: opening, reading, writing and closing them, and
// what kind of file a descriptor is.
#pragma once

#include <cstddef>
#include <cstdint>

// A variable of the process's environment; nullptr when it is unset.
const char *host_environment(const char *name);

// Whether a file or folder of that name exists; *folder says which.
bool host_name_exists(const char *name, bool *folder);

// Opens a path for reading; device: the path is the device that a DOS
// device name stands for. Returns a descriptor, or -1 with errno saying why.
// A folder is refused (EISDIR).
int host_open_input(const char *path, bool device);

// Opens a path for writing without emptying it: a disk file that does not
// exist is created with mode (under the umask), one that exists keeps its
// own; the device that a DOS device name stands for (device) never creates
// a file, so its path must exist. Returns a descriptor, or -1 with errno
// saying why.
int host_open_output(const char *path, bool device, unsigned mode = 0666);

// The mode a new output file gets from the input it is made of, so that it
// is never more readable than the input and always readable and writable by
// its owner: 0600 and the input's read and write bits for group and others
// when the input is a regular file; 0666 for a pipe, a FIFO, a socket or a
// device, which have no such bits to keep.
unsigned host_output_mode(int input);

// The kinds of file that a same-file test counts; each caller says which.
enum FileKinds : unsigned {
    REGULAR_FILES = 1u << 0,
    PIPES_AND_FIFOS = 1u << 1,
    BLOCK_DEVICES = 1u << 2,
    OTHER_KINDS = 1u << 3, // character devices, sockets and the rest
    // Where written to one the bytes would be read from the other. A terminal
    // or a socket carries two directions and is never the same file for that.
    ONE_WAY_FILES = REGULAR_FILES | PIPES_AND_FIFOS | BLOCK_DEVICES,
    ANY_KIND = ONE_WAY_FILES | OTHER_KINDS,
};

// Whether the two descriptors are one and the same file, of one of the
// kinds given: the same device and inode, or for a block device the same
// device number (st_rdev), whatever node it was opened by.
bool host_same_file(int handle, int other, FileKinds kinds);

// The same test for the file or device at a path, looked up without opening
// it; false when the path leads nowhere.
bool host_name_is_file_of(const char *path, int handle, FileKinds kinds);

// Which of standard output (1) and standard error (2) the host path of a
// name for F stands for: /dev/stdout, /dev/fd/1 and /proc/self/fd/1 (and
// the same for 2), or a path that leads to the very file, pipe or terminal
// the descriptor is; 0 for neither. The null device keeps nothing, so a path
// to it is not taken as the standard stream that /dev/null stands in for.
int host_standard_stream_named(const char *path);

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

// Waits until the descriptor can take more; false, with errno saying why,
// when it cannot be waited for.
bool host_wait_writable(int handle);

// Reads up to count bytes: the number read, 0 at end of file, -1 on an error.
long host_read(int handle, uint8_t *bytes, size_t count);

// Writes all count bytes, waiting for a non-blocking descriptor that is full
// for now; false, with errno saying why, on an error.
bool host_write(int handle, const uint8_t *bytes, size_t count);

// Closes a descriptor; false, with errno saying why, on an error.
bool host_close(int handle);
