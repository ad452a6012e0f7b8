#include "text_file.h"

#include "byte_scan.h"
#include "console.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned char LF = 0x0A;
constexpr unsigned char CR = 0x0D;
constexpr unsigned char END_OF_TEXT = 0x1A;

} // namespace

enum class StreamKind { disk, console, printer };

struct TextFile {
    StreamKind kind;
    bool in_use;
    int handle;        // the system's descriptor; -1 for a printer not yet reached
    bool holds_output; // buffer holds output not yet passed on, else bytes read ahead
    int position;      // next byte to read from buffer
    int count;         // valid bytes in buffer
    int error;         // errno of the last failed transfer, 0 while none failed
    char buffer[TRANSFER_SIZE];
};

namespace {

TextFile file_table[MAX_OPEN_FILES];

// The console and the printer take no entry of the table.
TextFile console_stream;
TextFile printer_stream;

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
    }
    return stream;
}

TextFile *free_entry() {
    TextFile *entry = std::find_if(std::begin(file_table), std::end(file_table),
                                   [](const TextFile &candidate) { return !candidate.in_use; });
    return entry != std::end(file_table) ? entry : nullptr;
}

bool fail(TextFile *stream) {
    stream->error = errno;
    return false;
}

// Passes the whole buffer of output on to the system.
bool pass_on(TextFile *stream) {
    if (stream->error != 0) {
        errno = stream->error;
        return false;
    }
    const char *next = stream->buffer;
    int left = stream->count;
    while (left > 0) {
        ssize_t put = write(stream->handle, next, static_cast<size_t>(left));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return fail(stream);
        next += put;
        left -= static_cast<int>(put);
    }
    stream->count = 0;
    return true;
}

// Turns a stream that was read into one that is written. The system's file
// position is moved back over bytes read ahead but not used.
bool begin_output(TextFile *stream) {
    if (stream->holds_output) return true;
    int ahead = stream->count - stream->position;
    if (ahead > 0 && lseek(stream->handle, -ahead, SEEK_CUR) < 0) return fail(stream);
    stream->holds_output = true;
    stream->position = stream->count = 0;
    return true;
}

// Refills the buffer with bytes read ahead; false at the end of the input.
bool refill(TextFile *stream) {
    if (stream->kind == StreamKind::printer) return false;
    if (stream->holds_output) {
        if (!pass_on(stream)) return false;
        stream->holds_output = false;
    }
    stream->position = stream->count = 0;
    ssize_t got;
    do got = read(stream->handle, stream->buffer, TRANSFER_SIZE);
    while (got < 0 && errno == EINTR);
    if (got < 0) return fail(stream);
    stream->count = static_cast<int>(got);
    return got > 0;
}

bool put_byte(TextFile *stream, char c) {
    if (stream->count == TRANSFER_SIZE && !pass_on(stream)) return false;
    stream->buffer[stream->count++] = c;
    return true;
}

// The printer is reached on its first write and stays open for the run.
bool put_printer(TextFile *printer, unsigned char c) {
    if (printer->handle < 0) {
        const char *device = std::getenv("TABEXPAND_PRN");
        if (device == nullptr || *device == '\0') device = DEFAULT_PRINTER_DEVICE;
        printer->handle = open(device, O_WRONLY | O_APPEND | O_CLOEXEC);
        if (printer->handle < 0) return fail(printer);
    }
    ssize_t put;
    do put = write(printer->handle, &c, 1);
    while (put < 0 && errno == EINTR);
    return put == 1 || fail(printer);
}

} // namespace

TextFile *open_text_file(const char *name, const char *mode) {
    if (name == nullptr || mode == nullptr) return nullptr;
    if (is_device_name(name, "CON:")) return open_device(&console_stream, StreamKind::console, 0);
    if (is_device_name(name, "PRN:") || is_device_name(name, "LST:"))
        return open_device(&printer_stream, StreamKind::printer, -1);

    int flags;
    switch (mode[0]) {
    case 'r': flags = O_RDWR; break;
    case 'w': flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    default: return nullptr;
    }
    TextFile *entry = free_entry();
    if (entry == nullptr) return nullptr;
    int handle;
    do handle = open(name, flags | O_CLOEXEC, 0666);
    while (handle < 0 && errno == EINTR);
    if (handle < 0) return nullptr;

    entry->kind = StreamKind::disk;
    entry->in_use = true;
    entry->handle = handle;
    entry->holds_output = mode[0] == 'w';
    entry->position = entry->count = 0;
    entry->error = 0;
    return entry;
}

char *read_line(char *buffer, int capacity, TextFile *stream, int *length) {
    int stored = 0;
    bool ended = false;
    int room = capacity - 1; // bytes this call may still consume
    while (room > 0) {
        if (stream->position == stream->count && !refill(stream)) {
            ended = true; // the end is not remembered: the next call asks again
            break;
        }
        // Bytes that are simply stored go across as a run; the first byte that
        // needs a decision stops it.
        const char *next = stream->buffer + stream->position;
        int available = std::min(stream->count - stream->position, room);
        int plain = copy_until<LF, CR, END_OF_TEXT>(next, available, buffer + stored);
        stored += plain;
        stream->position += plain;
        room -= plain;
        if (plain == available) continue;

        unsigned char c = static_cast<unsigned char>(next[plain]);
        ++stream->position;
        --room;
        if (c == CR) continue; // dropped, though it counts towards the capacity
        if (c == END_OF_TEXT) {
            ended = true; // used up, not stored
            break;
        }
        buffer[stored++] = static_cast<char>(LF);
        break;
    }
    buffer[stored] = '\0';
    *length = stored;
    // Nothing stored without an end means the capacity went on CRs alone.
    bool only_crs = stored == 0 && !ended && capacity > 1;
    return stored > 0 || only_crs ? buffer : nullptr;
}

int write_text(const char *text, int length, TextFile *stream) {
    switch (stream->kind) {
    case StreamKind::console: console_write_bytes(text, length); return 0;
    case StreamKind::printer:
        for (int i = 0; i < length; ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if ((c == LF && !put_printer(stream, CR)) || !put_printer(stream, c)) return -1;
        }
        return 0;
    case StreamKind::disk:
        if (!begin_output(stream)) return -1;
        while (length > 0) {
            // The text up to its next LF goes across as a run, as far as the buffer has room.
            if (stream->count == TRANSFER_SIZE && !pass_on(stream)) return -1;
            int run = std::min(length, TRANSFER_SIZE - stream->count);
            int plain = copy_until<LF>(text, run, stream->buffer + stream->count);
            stream->count += plain;
            text += plain;
            length -= plain;
            if (plain == run) continue;
            if (!put_byte(stream, CR) || !put_byte(stream, LF)) return -1;
            ++text;
            --length;
        }
        return 0;
    }
    return -1;
}

int close_text_file(TextFile *stream) {
    if (stream == nullptr) return -1;
    if (stream->kind != StreamKind::disk) return 0;
    if (!stream->in_use) return -1;
    bool passed_on = !stream->holds_output || stream->count == 0 || pass_on(stream);
    int write_error = errno;
    stream->in_use = false;
    int closed = close(stream->handle);
    if (!passed_on) {
        errno = write_error;
        return -1;
    }
    return closed == 0 ? 0 : -1;
}

int text_file_error(TextFile *stream) { return stream->error; }

bool is_same_file(const char *name, TextFile *stream) {
    if (stream->kind == StreamKind::printer) return false;
    struct stat named {};
    struct stat opened {};
    return stat(name, &named) == 0 && fstat(stream->handle, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}
