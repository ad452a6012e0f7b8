#include "console.h"

#include "byte_scan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr int CONSOLE_BUFFER_SIZE = 16 * 1024;

char console_buffer[CONSOLE_BUFFER_SIZE];
int console_used = 0;

// Whether standard output is a terminal: -1 until first asked.
int console_is_terminal = -1;

void write_all(int handle, const char *bytes, int count) {
    while (count > 0) {
        ssize_t put = write(handle, bytes, static_cast<size_t>(count));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return; // the console takes no error report
        bytes += put;
        count -= static_cast<int>(put);
    }
}

void console_flush() {
    write_all(STDOUT_FILENO, console_buffer, console_used);
    console_used = 0;
}

void console_put(char c) {
    if (console_used == CONSOLE_BUFFER_SIZE) console_flush();
    console_buffer[console_used++] = c;
}

void console_put_bytes(const char *text, int length) {
    while (length > 0) {
        // The text up to its next LF goes across as a run, as far as the buffer has room.
        if (console_used == CONSOLE_BUFFER_SIZE) console_flush();
        int run = std::min(length, CONSOLE_BUFFER_SIZE - console_used);
        int plain = copy_until<'\n'>(text, run, console_buffer + console_used);
        console_used += plain;
        text += plain;
        length -= plain;
        if (plain == run) continue;
        console_put('\r');
        console_put('\n');
        ++text;
        --length;
    }
}

// On a terminal every call shows at once, so the progress marks appear as the copy goes.
void console_call_done() {
    if (console_is_terminal < 0) console_is_terminal = isatty(STDOUT_FILENO);
    if (console_is_terminal) console_flush();
}

} // namespace

void console_write_bytes(const char *text, int length) {
    console_put_bytes(text, length);
    console_call_done();
}

void console_print_list(const char *format, const char *const *arguments) {
    const char *plain = format;
    for (const char *p = format; *p != '\0' && *arguments != nullptr; ++p) {
        if (p[0] != '%' || p[1] != 's') continue;
        console_put_bytes(plain, static_cast<int>(p - plain));
        const char *argument = *arguments++;
        console_put_bytes(argument, static_cast<int>(std::strlen(argument)));
        plain = ++p + 1;
    }
    console_put_bytes(plain, static_cast<int>(std::strlen(plain)));
    console_call_done();
}

void report_error(const char *what) { report_problem(what, std::strerror(errno)); }

void report_problem(const char *what, const char *reason) {
    static const char program[] = "tabexpand: ";
    static const char separator[] = ": ";
    static const char line_end[] = "\n";
    iovec parts[] = {
        {const_cast<char *>(program), sizeof program - 1},
        {const_cast<char *>(what), std::strlen(what)},
        {const_cast<char *>(separator), sizeof separator - 1},
        {const_cast<char *>(reason), std::strlen(reason)},
        {const_cast<char *>(line_end), sizeof line_end - 1},
    };
    ssize_t ignored = writev(STDERR_FILENO, parts, sizeof parts / sizeof parts[0]);
    (void)ignored;
}

void end_program(int status) {
    console_flush();
    _exit(status & 0xFF);
}
