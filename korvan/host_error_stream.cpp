#include "host_error_stream.h"

#include "host_files.h"
#include "host_terminals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr size_t HELD_ROOM = size_t{64} * 1024;

// The bytes held back, in order: held[0] to held[held_count - 1]. The ending
// signals' handler writes them too, so they and their count change only with
// every signal blocked.
char held[HELD_ROOM];
std::atomic<size_t> held_count;

// How standard error is written without waiting, chosen when something is
// to be written and forgotten when nothing is held back, so that a standard
// error replaced in between is seen anew.
enum Way : int {
    unknown,  // not chosen yet
    direct,   // it never makes a writer wait (a file, a block device) or is
              // non-blocking already: written as it is
    sent,     // a socket: each send says not to wait
    reopened, // a pipe, a FIFO or a terminal, opened once more, non-blocking,
              // on an open file description of its own (quick_fd)
    polled,   // any other character device, and the above when it cannot be
              // opened again (no /proc): host_stderr_write_polled
};
std::atomic<int> way = unknown;
std::atomic<int> quick_fd = -1;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<size_t>::is_always_lock_free);

void choose_way() {
    struct stat st;
    const int flags = fcntl(STDERR_FILENO, F_GETFL);
    if (flags < 0 || fstat(STDERR_FILENO, &st) != 0 || (flags & O_NONBLOCK) != 0 ||
        (!S_ISSOCK(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))) {
        way = direct;
        return;
    }
    if (S_ISSOCK(st.st_mode)) {
        way = sent;
        return;
    }
    const int fd = host_stderr_open_again();
    quick_fd = fd;
    way = fd >= 0 ? reopened : polled;
}

void forget_way() {
    if (quick_fd >= 0) close(quick_fd);
    quick_fd = -1;
    way = unknown;
}

// One write without waiting; -1 with errno EAGAIN when standard error
// cannot take anything now.
ssize_t write_once(const char *bytes, size_t count) {
    ssize_t put;
    do {
        switch (way) {
        case sent: put = send(STDERR_FILENO, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL); break;
        case reopened: put = write(quick_fd, bytes, count); break;
        case polled: put = host_stderr_write_polled(bytes, count); break;
        default: put = write(STDERR_FILENO, bytes, count); break;
        }
    } while (put < 0 && errno == EINTR);
    return put;
}

// Writes what standard error takes now, and returns how many bytes are done
// with: written, or dropped, all of them, when standard error refuses them
// for good (its reader gone, its terminal hung up), since nothing can be
// said about it anywhere.
size_t write_now(const char *bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t put = write_once(bytes + done, count - done);
        if (put > 0) {
            done += static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return count;
    }
    return done;
}

// Waits until standard error can take more; false when it cannot be waited
// for.
bool wait_for_room() {
    return host_wait_writable(way == reopened ? static_cast<int>(quick_fd) : STDERR_FILENO);
}

void block_signals(sigset_t *before) {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, before);
}

void unblock_signals(const sigset_t *before) { sigprocmask(SIG_SETMASK, before, nullptr); }

// Writes what it can of the bytes held back, without waiting, or, when
// `drop`, drops them all; true when none is left.
bool write_held_now(bool drop) {
    sigset_t before;
    block_signals(&before);
    const size_t count = held_count;
    const size_t done = drop ? count : write_now(held, count);
    memmove(held, held + done, count - done);
    held_count = count - done;
    unblock_signals(&before);
    return done == count;
}

// Holds back count bytes, which fit in the room left.
void hold(const char *bytes, size_t count) {
    static bool written_at_exit;
    if (!written_at_exit) written_at_exit = atexit(host_error_write_held) == 0;
    sigset_t before;
    block_signals(&before);
    memcpy(held + held_count, bytes, count);
    held_count += count;
    unblock_signals(&before);
}

} // namespace

void host_error_put(const char *bytes, size_t count) {
    if (way == unknown) choose_way();
    while (count > 0) {
        if (held_count == 0 || write_held_now(false)) {
            const size_t done = write_now(bytes, count);
            bytes += done;
            count -= done;
            if (count == 0) break;
        }
        // What does not fit in the room left waits for standard error.
        const size_t part = std::min(count, HELD_ROOM - held_count);
        if (part == 0 && !wait_for_room()) write_held_now(true);
        hold(bytes, part);
        bytes += part;
        count -= part;
    }
    if (held_count == 0) forget_way();
}

bool host_error_catch_up() {
    if (held_count == 0) return true;
    if (!write_held_now(false)) return false;
    forget_way();
    return true;
}

void host_error_write_held() {
    while (!host_error_catch_up())
        if (!wait_for_room()) write_held_now(true);
}

void host_error_keep_order(int handle) {
    if (held_count == 0) return;
    if (handle == STDERR_FILENO || host_same_terminal(handle, STDERR_FILENO) ||
        host_same_file(handle, STDERR_FILENO, ANY_KIND))
        host_error_write_held();
}

int host_stderr_open_again() {
    struct stat st;
    if (fstat(STDERR_FILENO, &st) != 0) return -1;
    const bool terminal = isatty(STDERR_FILENO) == 1;
    // A pty master is known by the number of its pty, which only a master
    // answers, or, for the old BSD kind, by its device's major number.
    unsigned int pty = 0;
    const bool pty_master =
        terminal && (ioctl(STDERR_FILENO, TIOCGPTN, &pty) == 0 || major(st.st_rdev) == 2);
    if (!S_ISFIFO(st.st_mode) && !(terminal && !pty_master)) return -1;
    constexpr int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    int fd = open("/proc/self/fd/2", flags);
    char name[256];
    if (fd < 0 && terminal && ttyname_r(STDERR_FILENO, name, sizeof name) == 0)
        fd = open(name, flags); // without /proc
    return fd;
}

long host_stderr_write_polled(const char *bytes, size_t count) {
    pollfd ready{STDERR_FILENO, POLLOUT, 0};
    ssize_t put = poll(&ready, 1, 0);
    if (put > 0) put = write(STDERR_FILENO, bytes, std::min(count, size_t{PIPE_BUF}));
    if (put == 0) {
        errno = EAGAIN;
        put = -1;
    }
    return put;
}

bool host_error_write_held_at_once() {
    const size_t count = held_count;
    return count == 0 || write_now(held, count) == count;
}
