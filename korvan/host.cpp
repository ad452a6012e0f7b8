#include "host.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *getenv_or(const char *name, const char *fallback) {
    const char *value = getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// Opens without becoming the controlling terminal and, for a serial line,
// without waiting for its carrier.
int open_device(const char *path, int flags) {
    int fd = open(path, flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

long long monotonic_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

void write_stderr(const char *text) {
    host_write(STDERR_FILENO, reinterpret_cast<const uint8_t *>(text), strlen(text));
}

} // namespace

bool host_start() {
    // Descriptors are handed out lowest first, so with 0 to fd - 1 open a
    // closed fd is the one that /dev/null gets.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        if (open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) return false;
    }
    signal(SIGPIPE, SIG_IGN);
    return true;
}

const char *host_device_path(const char *name) {
    // The longest device name, COM1 or LPT1, with its colon.
    size_t n = strlen(name);
    if (n > 5) return nullptr;
    char upper[6];
    for (size_t i = 0; i < n; ++i)
        upper[i] =
            name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
    if (n > 0 && upper[n - 1] == ':') --n;
    upper[n] = '\0';

    if (strcmp(upper, "NUL") == 0) return "/dev/null";
    if (strcmp(upper, "CON") == 0) return "/dev/tty";
    if (strcmp(upper, "AUX") == 0 || strcmp(upper, "COM1") == 0)
        return getenv_or("KORVAN_AUX", "/dev/ttyS0");
    if (strcmp(upper, "PRN") == 0 || strcmp(upper, "LPT1") == 0)
        return getenv_or("KORVAN_PRN", "/dev/lp0");
    return nullptr;
}

int host_open_input(const char *name) {
    const char *device = host_device_path(name);
    return device != nullptr ? open_device(device, O_RDONLY)
                             : open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
}

int host_open_output(const char *name) {
    const char *device = host_device_path(name);
    return device != nullptr ? open_device(device, O_WRONLY)
                             : open(name, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
}

int host_open_aux() { return host_open_output("AUX"); }

bool host_same_file(int handle, int other) {
    struct stat a, b;
    return fstat(handle, &a) == 0 && fstat(other, &b) == 0 && S_ISREG(a.st_mode) &&
           S_ISREG(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool host_empty_file(int handle) {
    return !host_is_regular_file(handle) || ftruncate(handle, 0) == 0;
}

long host_read(int handle, uint8_t *bytes, size_t count) {
    ssize_t got;
    while ((got = read(handle, bytes, count)) < 0 && errno == EINTR) {
    }
    return got;
}

bool host_write(int handle, const uint8_t *bytes, size_t count) {
    while (count > 0) {
        ssize_t put = write(handle, bytes, count);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += put;
        count -= static_cast<size_t>(put);
    }
    return true;
}

bool host_close(int handle) { return close(handle) == 0; }

bool host_is_regular_file(int handle) {
    struct stat st;
    return fstat(handle, &st) == 0 && S_ISREG(st.st_mode);
}

void host_pause(int count) {
    // The deadline is taken from the pause's own start. Most of a long pause
    // is slept; the last stretch is spun on the clock, which keeps the
    // overshoot to microseconds where a sleep alone may add a timer tick.
    constexpr long long UNIT_NS = 100'000;
    constexpr long long SPIN_NS = 200'000;
    const long long start = monotonic_ns();
    const long long end = start + count * UNIT_NS;
    if (end - start > SPIN_NS) {
        const long long wake = end - SPIN_NS;
        timespec at{static_cast<time_t>(wake / 1'000'000'000LL),
                    static_cast<long>(wake % 1'000'000'000LL)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
    }
    while (monotonic_ns() < end) {
    }
}

bool host_stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

bool host_write_stdout(const char *bytes, size_t count) {
    return host_write(STDOUT_FILENO, reinterpret_cast<const uint8_t *>(bytes), count);
}

void report_error(const char *what) { report_problem(what, strerror(errno)); }

void report_problem(const char *what, const char *reason) {
    for (const char *part : {"korvan: ", what, ": ", reason, "\n"}) write_stderr(part);
}
