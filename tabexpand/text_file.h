// Streams of the tab filter: the console, the printer and disk files, opened
// by name, read one line at a time with carriage returns dropped, and written
// with every line feed going out as CR LF.
#pragma once

// The handle of an open stream; a null handle means the stream could not be opened.
struct TextFile;

// Disk files that may be open at the same time.
constexpr int MAX_OPEN_FILES = 8;

// Disk transfers move whole 128-byte records, many of them per system call.
constexpr int RECORD_SIZE = 128;
constexpr int RECORDS_PER_TRANSFER = 512;
constexpr int TRANSFER_SIZE = RECORD_SIZE * RECORDS_PER_TRANSFER;

// The device that the printer names stand for, unless TABEXPAND_PRN names another.
constexpr const char *DEFAULT_PRINTER_DEVICE = "/dev/lp0";

// Opens "CON:" (the console: standard input and output) or "PRN:" / "LST:" (the
// printer), in any letter case, and otherwise the named disk file. Only the first
// character of the mode counts: "r" opens an existing file for reading, asking
// for write access too, so that a read-only file or a folder cannot be opened;
// "w" creates a file or empties an existing one. Returns null when the file
// cannot be opened or all MAX_OPEN_FILES entries are in use.
TextFile *open_text_file(const char *name, const char *mode);

// Reads the next piece of a line into buffer: at most capacity - 1 bytes are
// consumed. CR is dropped (it still counts towards the capacity), LF is stored
// and ends the piece, 0x1A ends it without being stored, and so does the end of
// the input. The piece is terminated and its length, zero bytes included, goes
// to *length. Returns buffer, or null when nothing was stored because the input
// ended or a 0x1A came first. A call that spent its whole capacity on CRs
// returns buffer with an empty piece, as the input goes on.
char *read_line(char *buffer, int capacity, TextFile *stream, int *length);

// Writes length bytes of text, a CR before every LF. Returns 0, or -1 when the
// system refused a write (errno says why); later writes to the stream fail too.
int write_text(const char *text, int length, TextFile *stream);

// Passes pending output on and closes a disk file; the file ends with the last
// byte written. Returns 0, or -1 when the stream is not open or the system
// refused the write or the close (errno says why).
int close_text_file(TextFile *stream);

// The system's error code of the stream's last failed transfer, 0 while none failed.
int text_file_error(TextFile *stream);

// Whether name is the file the stream reads or writes: same device and inode.
bool is_same_file(const char *name, TextFile *stream);
