#include "console.h"

#include "block_output.h"
#include "host_diagnostics.h"
#include "host_standard_streams.h"

#include <cstdarg>
#include <cstddef>
#include <unistd.h>

namespace {

constexpr size_t CONSOLE_BUFFER_SIZE = 512;
constexpr size_t CONSOLE_BLOCK_SIZE = size_t{256} * 1024;

// The characters as they will be written, the carriage returns that line
// feeds get already in place.
uint8_t console_block[CONSOLE_BLOCK_SIZE];
OutputChannel standard_output = closed_channel("standard output");
BlockOutput pending{&standard_output, console_block, CONSOLE_BUFFER_SIZE, 0};
bool after_cr;     // the last character appended was a carriage return
bool line_open;    // something was appended since the last line feed
int terminal = -1; // the console is a terminal: 1, redirected: 0, not yet known: -1
bool line_by_line; // written at every line feed, also where redirected

bool is_terminal() {
    if (terminal < 0) terminal = host_is_terminal(standard_output.handle) ? 1 : 0;
    return terminal == 1;
}

void put_raw(uint8_t c) { block_output_append(&pending, &c, 1); }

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

void console_begin(int descriptor, bool by_lines) {
    standard_output =
        closed_channel(descriptor == STDERR_FILENO ? "standard error" : "standard output");
    standard_output.handle = descriptor;
    pending = BlockOutput{&standard_output, console_block, CONSOLE_BUFFER_SIZE, 0};
    after_cr = false;
    line_open = false;
    terminal = -1;
    line_by_line = by_lines;
    // On a shared terminal every line is written as it ends already; in a
    // shared file or pipe what the console holds goes before each diagnostic.
    report_after(!is_terminal() && console_shares_stderr() ? console_flush : nullptr);
}

int console_descriptor() { return standard_output.handle; }

bool console_shares_stderr() { return host_shares_stderr(standard_output.handle); }

void console_put(uint8_t c) {
    if (standard_output.failed) return;
    // On the display every line feed is preceded by a carriage return; in a
    // redirected stream only one that does not already follow a CR.
    const bool display = is_terminal();
    if (c == '\n' && (display || !after_cr)) put_raw('\r');
    put_raw(c);
    after_cr = c == '\r';
    line_open = c != '\n';
    if (c == '\n' && (display || line_by_line)) console_flush();
}

void console_put_line(const uint8_t *line, size_t length) {
    if (standard_output.failed) return;
    if (is_terminal() || line_by_line) {
        for (size_t i = 0; i < length; ++i) console_put(line[i]);
        return;
    }
    block_output_append(&pending, line, length);
    after_cr = false;
    line_open = false;
}

void console_flush() { block_output_flush(&pending); }

void console_end() {
    // Texts such as the usage text and "Can't find" end without a line feed,
    // and so does the stream after its 0x1A: on a terminal the shell's
    // prompt would follow on the same line.
    if (line_open && is_terminal()) console_put('\n');
    console_flush();
}

bool console_ok() { return !standard_output.failed; }

void console_write_each_line() {
    line_by_line = true;
    console_flush();
}

void console_gather_blocks() {
    if (!is_terminal() && !line_by_line) pending.limit = CONSOLE_BLOCK_SIZE;
}

void console_no_other_taker(bool none) { standard_output.no_other_taker = none; }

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
