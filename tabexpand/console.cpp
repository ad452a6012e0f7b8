// The console: standard output behind a buffer, every LF as CR LF, written
// at once on a terminal and in large blocks elsewhere.
#include "console.h"

#include "diagnostics.h"
#include "write_all.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <sys/ioctl.h>
#include <sys/stat.h>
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

// Set when the last byte given to the console was not a line feed.
bool console_line_open = false;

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

// Adds the bytes to the buffer, each LF as CR LF, writing the buffer out
// whenever it is full or an LF finds no room for two.
void console_put_bytes(const char *text, int length) {
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (CONSOLE_BUFFER_SIZE - console_used < (c == '\n' ? 2 : 1)) console_flush();
        if (c == '\n') console_buffer[console_used++] = '\r';
        console_buffer[console_used++] = c;
    }
    if (length > 0) console_line_open = text[length - 1] != '\n';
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

void console_write_plain(const char *text) {
    console_flush();
    const size_t length = std::strlen(text);
    if (length > 0) console_line_open = text[length - 1] != '\n';
    if (!console_failed && !write_all(STDOUT_FILENO, text, length)) {
        console_failed = true;
        report_error("standard output");
    }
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
        console_line_open = true;
    }
    if (!on_terminal()) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long waited = (now.tv_sec - console_shown_at.tv_sec) * 1'000'000'000L +
                  (now.tv_nsec - console_shown_at.tv_nsec);
    if (waited >= MARK_INTERVAL_NS) show_on_terminal();
}

void console_show_pending() { show_on_terminal(); }

void console_end_line() {
    if (!on_terminal()) return;
    if (console_line_open) console_put_bytes("\n", 1);
    show_on_terminal();
}

namespace {

// The device number of the terminal behind a descriptor, also when it is
// reached as /dev/tty; -1 for anything else.
long long terminal_number(int handle) {
    if (isatty(handle) != 1) return -1;
    unsigned int number = 0;
    if (ioctl(handle, TIOCGDEV, &number) == 0) return number;
    struct stat st {};
    return fstat(handle, &st) == 0 ? static_cast<long long>(st.st_rdev) : -1;
}

// Whether standard output and standard error are one place: -1 until first
// asked; the standard streams stay what they are for the whole run.
int console_shared = -1;

bool one_place() {
    struct stat out {};
    struct stat err {};
    if (fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 &&
        out.st_dev == err.st_dev && out.st_ino == err.st_ino)
        return true;
    const long long terminal = terminal_number(STDOUT_FILENO);
    return terminal >= 0 && terminal == terminal_number(STDERR_FILENO);
}

} // namespace

bool console_shares_stderr() {
    if (console_shared < 0) console_shared = one_place() ? 1 : 0;
    return console_shared != 0;
}

void console_show_before_diagnostic() {
    if (!console_shares_stderr()) return;
    console_end_line();
    console_flush();
}

bool console_finish() {
    console_end_line();
    console_flush();
    return !console_failed;
}
