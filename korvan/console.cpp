#include "console.h"

#include "host/diagnostics.h"
#include "host/standard_streams.h"

#include <cstdarg>
#include <cstddef>
#include <cstring>

namespace {

constexpr size_t CONSOLE_BUFFER_SIZE = 512;
constexpr size_t CONSOLE_BLOCK_SIZE = size_t{256} * 1024;

// The characters as they will be written: the carriage returns that line
// feeds get are already in place.
char pending[CONSOLE_BLOCK_SIZE + CONSOLE_LINE_ROOM]; // room past the limit
size_t pending_count;
size_t pending_limit = CONSOLE_BUFFER_SIZE; // written out when this many are pending
bool after_cr;                              // the last character appended was a carriage return
int terminal = -1; // standard output is a terminal: 1, redirected: 0, not yet known: -1
bool dropped;      // a write to standard output has failed

// Writes out what is pending.
void write_pending() {
    if (pending_count > 0 && !dropped && !host_write_stdout(pending, pending_count)) {
        report_error("standard output");
        dropped = true;
    }
    pending_count = 0;
}

bool is_terminal() {
    if (terminal < 0) terminal = host_stdout_is_terminal() ? 1 : 0;
    return terminal == 1;
}

void put_number(uint16_t value, unsigned base) {
    char digits[6];
    int n = 0;
    do {
        digits[n++] = "0123456789ABCDEF"[value % base];
        value = static_cast<uint16_t>(value / base);
    } while (value != 0);
    while (n > 0) console_put(static_cast<uint8_t>(digits[--n]));
}

} // namespace

void console_begin() {
    pending_count = 0;
    pending_limit = CONSOLE_BUFFER_SIZE;
    after_cr = false;
    terminal = -1;
    dropped = false;
}

void console_put(uint8_t c) {
    if (dropped) return;
    // On the display every line feed is preceded by a carriage return; in a
    // redirected stream only one that does not already follow a CR.
    const bool display = is_terminal();
    if (c == '\n' && (display || !after_cr)) {
        if (pending_count >= pending_limit) write_pending();
        pending[pending_count++] = '\r';
    }
    if (pending_count >= pending_limit) write_pending();
    pending[pending_count++] = static_cast<char>(c);
    after_cr = c == '\r';
    if (c == '\n' && display) console_flush();
}

uint8_t *console_line_space() {
    if (dropped || is_terminal()) return nullptr;
    return reinterpret_cast<uint8_t *>(pending + pending_count);
}

void console_put_line(const uint8_t *line, size_t length) {
    if (dropped) return;
    if (is_terminal() || length > CONSOLE_LINE_ROOM) {
        for (size_t i = 0; i < length; ++i) console_put(line[i]);
        return;
    }
    // The stream is written exactly pending_limit characters at a time; the
    // part of the line past the limit moves to the start afterwards.
    char *const end = pending + pending_count;
    if (reinterpret_cast<const char *>(line) != end) memcpy(end, line, length);
    pending_count += length;
    after_cr = false;
    if (pending_count >= pending_limit) {
        const size_t over = pending_count - pending_limit;
        pending_count = pending_limit;
        const char *const full = pending;
        write_pending();
        memmove(pending, full + pending_limit, over);
        pending_count = over;
    }
}

void console_flush() { write_pending(); }

bool console_ok() { return !dropped; }

void console_gather_blocks() {
    if (!is_terminal()) pending_limit = CONSOLE_BLOCK_SIZE;
}

// A C-style variadic function, so that the compiler checks every call's
// arguments against its format as it does for printf.
void console_print(const char *format, ...) { // NOLINT(cert-dcl50-cpp)
    va_list args;
    va_start(args, format);
    for (const char *p = format; *p != '\0'; ++p) {
        if (*p != '%' || p[1] == '\0') {
            console_put(static_cast<uint8_t>(*p));
            continue;
        }
        switch (*++p) {
        case 'x': put_number(static_cast<uint16_t>(va_arg(args, unsigned)), 16); break;
        case 'd': {
            auto value = static_cast<int16_t>(va_arg(args, int));
            if (value < 0) console_put('-');
            put_number(static_cast<uint16_t>(value < 0 ? -value : value), 10);
            break;
        }
        case 's':
            for (const char *s = va_arg(args, const char *); *s != '\0'; ++s)
                console_put(static_cast<uint8_t>(*s));
            break;
        default: console_put(static_cast<uint8_t>(*p)); break;
        }
    }
    va_end(args);
}
