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
constexpr int RECORDS_PER_TRANSFER = 4096;
constexpr int TRANSFER_SIZE = RECORD_SIZE * RECORDS_PER_TRANSFER;

// Bytes after the read-ahead bytes of input_window that may be read as well
// (they mean nothing): the copy scans and moves whole 64-byte blocks, which
// may start anywhere before the end.
constexpr int READ_SLACK = 128;

// The device that the printer names stand for, unless TABEXPAND_PRN names another.
constexpr const char *DEFAULT_PRINTER_DEVICE = "/dev/lp0";

// Opens "CON:" (the console: standard input and output) or "PRN:" / "LST:" (the
// printer), in any letter case, and otherwise the named disk file. Only the first
// character of the mode counts: "r" opens an existing file, not a folder, for
// reading only; "w" creates a file or empties an existing one. Returns null,
// errno saying why, when the file cannot be opened or all MAX_OPEN_FILES entries
// are in use (EMFILE).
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
// system refused a write or the stream was opened for reading (errno says why);
// later writes to the stream fail too.
int write_text(const char *text, int length, TextFile *stream);

// The bytes read ahead and not yet used, at *bytes, READ_SLACK more readable
// after them; the stream is read first when none are left. Returns their number,
// 0 at the end of the input (which is not remembered: the next call reads again),
// or -1 when the read failed (errno says why). The console is written out first
// when the stream reads a terminal.
int input_window(TextFile *stream, const char **bytes);

// Marks count bytes of the last input_window as used.
void use_input(TextFile *stream, int count);

// Room for at least needed (at most TRANSFER_SIZE - RECORD_SIZE) more bytes of output on a
// disk-file stream opened with "w", at the end of its pending output: whole
// records are passed on first when it has less. Returns where the bytes go and
// puts the room in *room, or returns null when passing on failed (errno says why).
char *output_window(TextFile *stream, int needed, int *room);

// Adds count bytes placed at the last output_window to the pending output.
void add_output(TextFile *stream, int count);

// Passes pending output on and closes a disk file; the file ends with the last
// byte written. Returns 0, or -1 when the stream is not open or the system
// refused the write or the close (errno says why).
int close_text_file(TextFile *stream);

// The system's error code of the stream's last failed transfer, 0 while none failed.
int text_file_error(TextFile *stream);

// Whether name is the file the stream reads or writes: same device and inode.
bool is_same_file(const char *name, TextFile *stream);
