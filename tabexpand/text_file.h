// Streams of the tab filter: the console, the printer and disk files, opened
// by name, read and written in windows of their transfer buffers. The copy
// (expand.h) decides what the bytes become.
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
// may start anywhere up to the end.
constexpr int READ_SLACK = 128;

// Opens "CON:" (the console: standard input and output) or "PRN:" / "LST:" (the
// printer, which reads as empty and is never opened), in any letter case, and
// otherwise the named disk file. Only the first character of the mode counts:
// "r" opens an existing file, not a folder, for reading only; "w" creates a
// file or empties an existing one, which keeps its permissions. A file "w"
// creates is readable and writable by its owner, and by the group and others
// as far as the regular file that input reads lets them read and write; by
// all when input is null or reads anything else; the umask applies on top.
// Returns null, errno saying why, when the
// file cannot be opened or all MAX_OPEN_FILES entries are in use (EMFILE). A
// terminal opened by its name never becomes the controlling terminal.
TextFile *open_text_file(const char *name, const char *mode, const TextFile *input = nullptr);

// The bytes read ahead and not yet used, at *bytes, READ_SLACK more readable
// after them; the stream is read first when none are left (a non-blocking one
// waited for until it has bytes or ends). Returns their number,
// 0 at the end of the input (which is not remembered: the next call reads again),
// or -1 when the read failed (errno says why). The function given to
// before_terminal_read is called first when the stream reads a terminal.
int input_window(TextFile *stream, const char **bytes);

// Called before the console stream waits for input typed on a terminal.
using TerminalReadHook = void (*)();

// Sets the function called before each read of a terminal by the console
// stream, such as one that shows what the console holds, so that text waiting
// for its tenth of a second is seen before the program waits; null for none,
// as at the start.
void before_terminal_read(TerminalReadHook hook);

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

// Whether name is the file the stream reads or writes: same device and inode,
// or for a block device, the same device by any of its nodes.
bool is_same_file(const char *name, TextFile *stream);

// The two standard streams the program writes.
enum class StandardStream { output, error };

// Whether the standard stream writes the file of that name, the input's or
// the output's (standard input for "CON:", which the input reads so; nothing
// for the printer), so that what the program writes there would reach what
// is read or land inside what is written: one regular file, pipe or FIFO, or
// one block device by any of its nodes. A terminal or a socket carries its
// two directions apart, and so does any other character device, which also
// keeps no place for the bytes to overwrite: never that file so. The name is
// not opened.
bool standard_stream_is_file(StandardStream stream, const char *name);

// The size in bytes of the file a stream reads when it is a regular file (a
// disk file, or standard input for the console); -1 for anything else.
long long input_file_size(TextFile *stream);

// What a device name ("CON:", "PRN:", "LST:", in any letter case) stands for
// when the name, as typed, also names an existing file or folder in the
// current folder, which the device hides: "the console, standard input" or
// "the printer, which reads as empty", with *hidden set to "file" or
// "folder". Null for any other name.
const char *device_hiding(const char *name, const char **hidden);
