#include "host_status_line.h"

#include "host_error_stream.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Standard error's terminal opened once more, on its own open file
// description, so that it can be written without waiting while standard
// error itself is left as the shell handed it over; where it is not opened
// again (a pty master, no /proc and no name), standard error itself,
// written by the poll fallback (polled). Atomic, since the ending signals'
// handler erases the line too.
std::atomic<int> status_fd = -1;
std::atomic<bool> polled;
std::atomic<size_t> status_shown; // characters of the line on the terminal now
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<size_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

void write_status(const char *bytes, size_t count) {
    long put;
    do {
        put = polled ? host_stderr_write_polled(bytes, count) : write(status_fd, bytes, count);
    } while (put < 0 && errno == EINTR);
}

// Writes enough blanks to cover the line shown from `from` on and, when
// erasing, a carriage return more.
size_t blank_status(char *into, size_t from, bool erase) {
    size_t n = 0;
    for (size_t i = from; i < status_shown; ++i) into[n++] = ' ';
    if (erase) into[n++] = '\r';
    return n;
}

// The blanks that erase the line shown, between two CRs, into `into`;
// their length, 0 when nothing is shown.
size_t erasure(char *into) {
    if (status_shown == 0) return 0;
    into[0] = '\r';
    return 1 + blank_status(into + 1, 0, true);
}

} // namespace

bool host_status_line_open() {
    if (isatty(STDERR_FILENO) != 1) return false;
    const int fd = host_stderr_open_again();
    polled = fd < 0;
    status_fd = fd >= 0 ? fd : STDERR_FILENO;
    status_shown = 0;
    return true;
}

void host_status_line_show(const char *text) {
    // Never over bytes that standard error holds back: they come first.
    if (status_fd < 0 || !host_error_catch_up()) return;
    winsize size{};
    size_t width = 200; // the line and the blanks that cover a longer one fit in 512
    // The last column stays free, so that no terminal wraps the line: on a
    // one-column terminal nothing is left.
    if (ioctl(status_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_col - 1u < width)
        width = size.ws_col - 1u;
    char line[512];
    size_t n = 0;
    line[n++] = '\r';
    for (; *text != '\0' && n <= width; ++text) line[n++] = *text;
    const size_t length = n - 1;
    n += blank_status(line + n, length, false);
    // An ending signal may erase the line while it is being drawn: it then
    // covers the longer of the old and the new line.
    if (length > status_shown) status_shown = length;
    write_status(line, n);
    status_shown = length;
}

void host_status_line_erase() {
    if (status_fd < 0) return;
    char line[512];
    const size_t n = erasure(line);
    if (n == 0) return;
    // Held back with what standard error cannot take at once; a signal that
    // comes before the line counts as erased erases it once more.
    host_error_put(line, n);
    status_shown = 0;
}

void host_status_line_erase_at_once() {
    if (status_fd < 0) return;
    char line[512];
    const size_t n = erasure(line);
    if (n > 0) write_status(line, n);
    status_shown = 0;
}

void host_status_line_close() {
    host_status_line_erase();
    if (status_fd >= 0 && !polled) close(status_fd);
    status_fd = -1;
}
