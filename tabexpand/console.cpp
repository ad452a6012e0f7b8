#include "console.h"

#include "byte_scan.h"
#include "write_all.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

constexpr int CONSOLE_BUFFER_SIZE = 64 * 1024;
constexpr long MARK_INTERVAL_NS = 100'000'000;

char console_buffer[CONSOLE_BUFFER_SIZE];
int console_used = 0;

// Whether standard output is a terminal: -1 until first asked.
int console_is_terminal = -1;

// Set when a write to standard output failed: nothing more is shown.
bool console_failed = false;

// When the console was last written to a terminal.
timespec console_shown_at{};

bool on_terminal() {
    if (console_is_terminal < 0) console_is_terminal = isatty(STDOUT_FILENO);
    return console_is_terminal != 0;
}

void console_flush() {
    if (console_used > 0 && !console_failed &&
        !write_all(STDOUT_FILENO, console_buffer, static_cast<size_t>(console_used))) {
        console_failed = true;
        report_error("standard output");
    }
    console_used = 0;
}

void console_put_bytes(const char *text, int length) {
    while (length > 0) {
        if (CONSOLE_BUFFER_SIZE - console_used < 2) console_flush();
        int placed = 0;
        int used = copy_with_crlf(text, length, console_buffer + console_used,
                                  CONSOLE_BUFFER_SIZE - console_used, &placed);
        console_used += placed;
        text += used;
        length -= used;
        if (length > 0) console_flush();
    }
}

void show_on_terminal() {
    if (!on_terminal()) return;
    console_flush();
    clock_gettime(CLOCK_MONOTONIC, &console_shown_at);
}

} // namespace

void console_write_bytes(const char *text, int length) {
    console_put_bytes(text, length);
    show_on_terminal();
}

void console_print(const char *format, const char *argument) {
    const char *conversion = std::strstr(format, "%s");
    if (conversion == nullptr) {
        console_write(format);
        return;
    }
    console_put_bytes(format, static_cast<int>(conversion - format));
    console_put_bytes(argument, static_cast<int>(std::strlen(argument)));
    console_write(conversion + 2);
}

void console_write_marks(long count) {
    static const char marks[] = "* * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * ";
    constexpr long MARKS_PER_COPY = (sizeof marks - 1) / 2;
    while (count > 0) {
        if (console_used > CONSOLE_BUFFER_SIZE - 2 * MARKS_PER_COPY) console_flush();
        long now = std::min(count, MARKS_PER_COPY);
        std::memcpy(console_buffer + console_used, marks, static_cast<size_t>(2 * now));
        console_used += static_cast<int>(2 * now);
        count -= now;
    }
    if (!on_terminal()) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long waited = (now.tv_sec - console_shown_at.tv_sec) * 1'000'000'000L +
                  (now.tv_nsec - console_shown_at.tv_nsec);
    if (waited >= MARK_INTERVAL_NS) show_on_terminal();
}

void console_show_pending() { show_on_terminal(); }

void report_error(const char *what) { report_problem(what, std::strerror(errno)); }

void report_problem(const char *what, const char *reason) {
    static char line[8192];
    size_t length = 0;
    for (const char *part : {"tabexpand: ", what, ": ", reason}) {
        size_t size = std::min(std::strlen(part), sizeof line - 1 - length);
        std::copy_n(part, size, line + length);
        length += size;
    }
    line[length++] = '\n';
    write_all(STDERR_FILENO, line, length); // nowhere left to report a failure
}

void end_program(int status) {
    block_writer_wait();
    console_flush();
    if (status == 0 && console_failed) status = 1;
    _exit(status & 0xFF);
}
