#include "host_files.h"

#include "letter_case.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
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

// Waits until the descriptor can take more; false, with errno saying why,
// when it cannot be waited for.
bool wait_writable(int handle) {
    pollfd ready{handle, POLLOUT, 0};
    int got;
    while ((got = poll(&ready, 1, -1)) < 0 && errno == EINTR) {
    }
    return got > 0;
}

} // namespace

namespace {

// A DOS device name: the host device it stands for and what that is.
struct Device {
    const char *path;
    const char *kind;
};

// The device that name stands for; a path of nullptr for a disk file.
Device device_of(const char *name) {
    // The longest device name, COM1 or LPT1, with its colon.
    size_t n = strlen(name);
    if (n > 5) return {nullptr, nullptr};
    char upper[6];
    for (size_t i = 0; i < n; ++i) upper[i] = to_upper(name[i]);
    if (n > 0 && upper[n - 1] == ':') --n;
    upper[n] = '\0';

    if (strcmp(upper, "NUL") == 0) return {"/dev/null", "the null device"};
    if (strcmp(upper, "CON") == 0) return {"/dev/tty", "the terminal"};
    if (strcmp(upper, "AUX") == 0 || strcmp(upper, "COM1") == 0)
        return {getenv_or("KORVAN_AUX", "/dev/ttyS0"), "the serial device"};
    if (strcmp(upper, "PRN") == 0 || strcmp(upper, "LPT1") == 0)
        return {getenv_or("KORVAN_PRN", "/dev/lp0"), "the printer"};
    return {nullptr, nullptr};
}

} // namespace

const char *host_device_path(const char *name) { return device_of(name).path; }

bool host_device_hides_file(const char *name, char *note, size_t size) {
    const Device device = device_of(name);
    struct stat st;
    if (device.path == nullptr || stat(name, &st) != 0) return false;
    snprintf(note, size, "%s is %s %s (./%s names the %s)", name, device.kind, device.path, name,
             S_ISDIR(st.st_mode) ? "folder" : "file");
    return true;
}

int host_open_input(const char *name) {
    const char *device = host_device_path(name);
    const int fd = device != nullptr ? open_device(device, O_RDONLY)
                                     : open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    // A folder opens for reading, but its first read fails: it is refused
    // here, before any channel is touched.
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

int host_open_output(const char *name, unsigned mode) {
    const char *device = host_device_path(name);
    return device != nullptr
               ? open_device(device, O_WRONLY)
               : open(name, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode));
}

unsigned host_output_mode(int input) {
    struct stat st;
    if (fstat(input, &st) != 0 || !S_ISREG(st.st_mode)) return 0666;
    return 0600 | (st.st_mode & 0066);
}

namespace {

// Whether the two are one regular file, pipe or FIFO.
bool same_one_way_file(const struct stat &a, const struct stat &b) {
    const bool one_way = S_ISREG(a.st_mode) || S_ISFIFO(a.st_mode);
    return one_way && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The host path that a file or device name stands for.
const char *host_path(const char *name) {
    const char *device = host_device_path(name);
    return device != nullptr ? device : name;
}

} // namespace

bool host_same_file(int handle, int other) {
    struct stat a, b;
    return fstat(handle, &a) == 0 && fstat(other, &b) == 0 && same_one_way_file(a, b);
}

bool host_name_is_file_of(const char *name, int handle) {
    struct stat a, b;
    return stat(host_path(name), &a) == 0 && fstat(handle, &b) == 0 && same_one_way_file(a, b);
}

int host_standard_stream_named(const char *name) {
    const char *const path = host_path(name);
    struct stat named, null_device;
    const bool leads = stat(path, &named) == 0;
    const bool is_null = stat("/dev/null", &null_device) == 0 && leads && S_ISCHR(named.st_mode) &&
                         named.st_rdev == null_device.st_rdev;
    static const char *const names[][3] = {
        {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"},
        {"/dev/stderr", "/dev/fd/2", "/proc/self/fd/2"},
    };
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        for (const char *standard : names[fd - STDOUT_FILENO])
            if (strcmp(path, standard) == 0) return fd;
        struct stat st;
        if (leads && !is_null && fstat(fd, &st) == 0 && st.st_dev == named.st_dev &&
            st.st_ino == named.st_ino)
            return fd;
    }
    return 0;
}

int host_duplicate(int handle) { return fcntl(handle, F_DUPFD_CLOEXEC, STDERR_FILENO + 1); }

bool host_empty_file(int handle) {
    return !host_is_regular_file(handle) || ftruncate(handle, 0) == 0;
}

bool host_is_regular_file(int handle) {
    struct stat st;
    return fstat(handle, &st) == 0 && S_ISREG(st.st_mode);
}

bool host_is_pipe_or_socket(int handle) {
    struct stat st;
    return fstat(handle, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

long long host_file_size(int handle) {
    struct stat st;
    return fstat(handle, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
}

long long host_file_offset(int handle) {
    return static_cast<long long>(lseek(handle, 0, SEEK_CUR));
}

bool host_cut_file(int handle, long long length) {
    return ftruncate(handle, static_cast<off_t>(length)) == 0;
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
            // A descriptor that the caller left non-blocking (a pipe to a
            // slow reader, a shared terminal) is full for now, not broken:
            // wait until it takes more.
            if (errno == EAGAIN && wait_writable(handle)) continue;
            return false;
        }
        bytes += put;
        count -= static_cast<size_t>(put);
    }
    return true;
}

bool host_close(int handle) { return close(handle) == 0; }
