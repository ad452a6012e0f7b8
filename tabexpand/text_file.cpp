// The streams by name: the table of open disk files, the console and the
// printer, and the transfers through their buffers.
#include "text_file.h"

#include "write_all.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

enum class StreamKind { disk, console, printer };

struct TextFile {
    StreamKind kind;
    bool in_use;
    int handle;        // the system's descriptor; -1 for the printer, which is never opened
    bool holds_output; // buffer holds output not yet passed on, else bytes read ahead
    int position;      // next byte to read from buffer
    int count;         // valid bytes in buffer
    int error;         // errno of the last failed transfer, 0 while none failed
    char buffer[TRANSFER_SIZE + READ_SLACK];
};

namespace {

TextFile file_table[MAX_OPEN_FILES];

// The console and the printer take no entry of the table.
TextFile console_stream;
TextFile printer_stream;

TerminalReadHook terminal_read_hook = nullptr;

// Whether name equals device, letters a to z taken as A to Z.
bool is_device_name(const char *name, const char *device) {
    for (; *name != '\0' && *device != '\0'; ++name, ++device) {
        char c = *name;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != *device) return false;
    }
    return *name == *device;
}

TextFile *open_device(TextFile *stream, StreamKind kind, int handle) {
    if (!stream->in_use) {
        stream->kind = kind;
        stream->in_use = true;
        stream->handle = handle;
        stream->error = 0;
    }
    return stream;
}

TextFile *free_entry() {
    TextFile *entry = std::find_if(std::begin(file_table), std::end(file_table),
                                   [](const TextFile &candidate) { return !candidate.in_use; });
    return entry != std::end(file_table) ? entry : nullptr;
}

bool record_failure(TextFile *stream) {
    stream->error = errno;
    return false;
}

// Passes the first count bytes of the pending output on to the system; the
// rest moves to the front of the buffer.
bool pass_on(TextFile *stream, int count) {
    if (stream->error != 0) {
        errno = stream->error;
        return false;
    }
    if (!write_all(stream->handle, stream->buffer, static_cast<size_t>(count)))
        return record_failure(stream);
    stream->count -= count;
    std::memmove(stream->buffer, stream->buffer + count, static_cast<size_t>(stream->count));
    return true;
}

bool pass_on_all(TextFile *stream) { return pass_on(stream, stream->count); }

// Refills the buffer with bytes read ahead. Returns their number, 0 at the end
// of the input, -1 when the read failed.
int refill(TextFile *stream) {
    stream->position = stream->count = 0;
    if (stream->kind == StreamKind::printer || stream->holds_output) return 0;
    if (stream->kind == StreamKind::console && terminal_read_hook != nullptr &&
        isatty(stream->handle))
        terminal_read_hook();
    ssize_t got;
    for (;;) {
        got = read(stream->handle, stream->buffer, TRANSFER_SIZE);
        if (got >= 0) break;
        if (errno == EINTR) continue;
        // A non-blocking input with nothing yet is waited for, not an error.
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_ready(stream->handle, POLLIN))
            continue;
        break;
    }
    if (got < 0) {
        record_failure(stream);
        return -1;
    }
    stream->count = static_cast<int>(got);
    return stream->count;
}

// The permissions a new file is created with, before the umask: read and
// write for its owner, and for the group and others only the read and write
// bits that the regular file the input reads gives them, so that no copy is
// more readable than its input, nor ever executable. That holds for standard
// input redirected from a file too (CON: <private.txt). Read and write for
// all when the input is no regular file: a pipe, a FIFO, a device.
mode_t new_file_mode(const TextFile *input) {
    struct stat read_from {};
    if (input == nullptr || fstat(input->handle, &read_from) != 0 || !S_ISREG(read_from.st_mode))
        return 0666;
    return 0600 | (read_from.st_mode & 0066);
}

} // namespace

TextFile *open_text_file(const char *name, const char *mode, const TextFile *input) {
    errno = EINVAL;
    if (name == nullptr || mode == nullptr) return nullptr;
    if (is_device_name(name, "CON:")) return open_device(&console_stream, StreamKind::console, 0);
    if (is_device_name(name, "PRN:") || is_device_name(name, "LST:"))
        return open_device(&printer_stream, StreamKind::printer, -1);

    int flags;
    switch (mode[0]) {
    case 'r': flags = O_RDONLY; break;
    case 'w': flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    default: return nullptr;
    }
    TextFile *entry = free_entry();
    if (entry == nullptr) {
        errno = EMFILE;
        return nullptr;
    }
    int handle;
    const mode_t created = new_file_mode(input);
    do handle = open(name, flags | O_NOCTTY | O_CLOEXEC, created);
    while (handle < 0 && errno == EINTR);
    if (handle < 0) return nullptr;
    // A folder opens for reading but holds no text.
    struct stat opened {};
    if (mode[0] == 'r' && fstat(handle, &opened) == 0 && S_ISDIR(opened.st_mode)) {
        close(handle);
        errno = EISDIR;
        return nullptr;
    }

    entry->kind = StreamKind::disk;
    entry->in_use = true;
    entry->handle = handle;
    entry->holds_output = mode[0] == 'w';
    entry->position = entry->count = 0;
    entry->error = 0;
    return entry;
}

int input_window(TextFile *stream, const char **bytes) {
    if (stream->position == stream->count && refill(stream) < 0) return -1;
    *bytes = stream->buffer + stream->position;
    return stream->count - stream->position;
}

void use_input(TextFile *stream, int count) { stream->position += count; }

void before_terminal_read(TerminalReadHook hook) { terminal_read_hook = hook; }

char *output_window(TextFile *stream, int needed, int *room) {
    if (stream->kind != StreamKind::disk || !stream->holds_output) {
        errno = EBADF;
        return nullptr;
    }
    if (TRANSFER_SIZE - stream->count < needed &&
        !pass_on(stream, stream->count - stream->count % RECORD_SIZE))
        return nullptr;
    *room = TRANSFER_SIZE - stream->count;
    return stream->buffer + stream->count;
}

void add_output(TextFile *stream, int count) { stream->count += count; }

int close_text_file(TextFile *stream) {
    if (stream == nullptr) return -1;
    if (stream->kind != StreamKind::disk) return 0;
    if (!stream->in_use) return -1;
    bool passed_on = !stream->holds_output || stream->count == 0 || pass_on_all(stream);
    int write_error = errno;
    stream->in_use = false;
    int closed = close(stream->handle);
    if (!passed_on) {
        errno = write_error;
        return -1;
    }
    return closed == 0 ? 0 : -1;
}

namespace {

// Whether the two are one file: one inode, or one block device, which
// another node made for it (mknod, a copy of /dev) reaches by other inodes.
bool one_file(const struct stat &a, const struct stat &b) {
    if (S_ISBLK(a.st_mode) && S_ISBLK(b.st_mode)) return a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether bytes written to the file stay in it, to be read from it and to
// meet what else is written there: a regular file, a pipe or FIFO, a block
// device. A terminal, a socket or another character device keeps what is
// written apart from what is read.
bool keeps_written_bytes(const struct stat &file) {
    return S_ISREG(file.st_mode) || S_ISFIFO(file.st_mode) || S_ISBLK(file.st_mode);
}

} // namespace

bool is_same_file(const char *name, TextFile *stream) {
    if (stream->kind == StreamKind::printer) return false;
    struct stat named {};
    struct stat opened {};
    return stat(name, &named) == 0 && fstat(stream->handle, &opened) == 0 &&
           one_file(named, opened);
}

bool standard_stream_is_file(StandardStream stream, const char *name) {
    if (is_device_name(name, "PRN:") || is_device_name(name, "LST:")) return false;
    struct stat named {};
    struct stat written {};
    const bool console = is_device_name(name, "CON:");
    if ((console ? fstat(STDIN_FILENO, &named) : stat(name, &named)) != 0) return false;
    const int handle = stream == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO;
    return fstat(handle, &written) == 0 && keeps_written_bytes(written) && one_file(named, written);
}

long long input_file_size(TextFile *stream) {
    struct stat st {};
    if (stream->kind == StreamKind::printer || fstat(stream->handle, &st) != 0 ||
        !S_ISREG(st.st_mode))
        return -1;
    return static_cast<long long>(st.st_size);
}

const char *device_hiding(const char *name, const char **hidden) {
    const char *device = nullptr;
    if (is_device_name(name, "CON:"))
        device = "the console, standard input";
    else if (is_device_name(name, "PRN:") || is_device_name(name, "LST:"))
        device = "the printer, which reads as empty";
    struct stat st {};
    if (device == nullptr || stat(name, &st) != 0) return nullptr;
    *hidden = S_ISDIR(st.st_mode) ? "folder" : "file";
    return device;
}
