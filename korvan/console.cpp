#include "console.h"

#include "host.h"

#include <cstdarg>
#include <cstddef>

namespace {

constexpr size_t CONSOLE_BUFFER_SIZE = 512;

char pending[CONSOLE_BUFFER_SIZE];
size_t pending_count;
bool after_cr;     // the last character written out was a carriage return
int terminal = -1; // standard output is a terminal: 1, redirected: 0, not yet known: -1
bool dropped;      // a write to standard output has failed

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

void console_put(uint8_t c) {
    if (dropped) return;
    if (pending_count == CONSOLE_BUFFER_SIZE) console_flush();
    pending[pending_count++] = static_cast<char>(c);
    if (c == '\n' && is_terminal()) console_flush();
}

void console_flush() {
    // On the display every line feed is preceded by a carriage return; in a
    // redirected stream only one that does not already follow a CR.
    const bool display = is_terminal();
    char out[2 * CONSOLE_BUFFER_SIZE];
    size_t n = 0;
    for (size_t i = 0; i < pending_count; i++) {
        char c = pending[i];
        if (c == '\n' && (display || !after_cr)) out[n++] = '\r';
        out[n++] = c;
        after_cr = c == '\r';
    }
    pending_count = 0;
    if (n > 0 && !dropped && !host_write_stdout(out, n)) {
        report_error("standard output");
        dropped = true;
    }
}

bool console_ok() { return !dropped; }

// A C-style variadic function, so that the compiler checks every call's
// arguments against its format as it does for printf.
void console_print(const char *format, ...) { // NOLINT(cert-dcl50-cpp)
    va_list args;
    va_start(args, format);
    for (const char *p = format; *p != '\0'; p++) {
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
            for (const char *s = va_arg(args, const char *); *s != '\0'; s++)
                console_put(static_cast<uint8_t>(*s));
            break;
        default: console_put(static_cast<uint8_t>(*p)); break;
        }
    }
    va_end(args);
}
