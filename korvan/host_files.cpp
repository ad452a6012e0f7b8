/*
 * Wraps the POSIX file calls on plain descriptors, which the caller owns and closes. Failures come
 * back as -1 or false, mostly with errno left by the call that failed, so it must be read before
 * another call changes it. Nothing is remembered between calls: each question about a file's kind,
 * size or identity asks the kernel anew. The identity tests share one comparison of two stat
 * results, and writing falls back on the wait for room when a descriptor is full.
 */
#include "host_files.h"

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

// Opens without becoming the controlling terminal and, for a serial line,
// without waiting for its carrier.
int open_device(const char *path, int flags) {
    int fd = open(path, flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // O_NONBLOCK serves the open alone; cleared here, it lets later reads and writes wait as
    // usual. A failed open skips this, so its errno survives.
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

bool host_wait_writable(int handle) {
    pollfd ready{handle, POLLOUT, 0};
    int got;
    while ((got = poll(&ready, 1, -1)) < 0 && errno == EINTR) {
    }
    // An error or hang-up also ends the poll with a positive count, so true can mean that the next
    // write fails at once and says why.
    return got > 0;
}

const char *host_environment(const char *name) { return getenv(name); }

bool host_name_exists(const char *name, bool *folder) {
    struct stat st;
    if (stat(name, &st) != 0) return false;
    *folder = S_ISDIR(st.st_mode);
    return true;
}

int host_open_input(const char *path, bool device) {
    const int fd =
        device ? open_device(path, O_RDONLY) : open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    // A folder opens for reading, but its first read fails: it is refused
    // here, before any channel is touched.
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        // Set after close, which may change errno itself.
        errno = EISDIR;
        return -1;
    }
    return fd;
}

int host_open_output(const char *path, bool device, unsigned mode) {
    return device
               ? open_device(path, O_WRONLY)
               : open(path, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode));
}

unsigned host_output_mode(int input) {
    struct stat st;
    if (fstat(input, &st) != 0 || !S_ISREG(st.st_mode)) return 0666;
    // An input of 0640 gives 0600 | 0040 = 0640; one of 0755 gives 0644, as the execute bits are
    // masked out.
    return 0600 | (st.st_mode & 0066);
}

namespace {

// Whether the two are one file, of a kind that counts: the same device and
// inode, or one block device by any node of it.
bool same_file(const struct stat &a, const struct stat &b, FileKinds kinds) {
    // The kind is taken from a alone: an equal device and inode make b the same kind, and the
    // block device case checks b itself.
    const unsigned kind = S_ISREG(a.st_mode)    ? REGULAR_FILES
                          : S_ISFIFO(a.st_mode) ? PIPES_AND_FIFOS
                          : S_ISBLK(a.st_mode)  ? BLOCK_DEVICES
                                                : OTHER_KINDS;
    if ((kinds & kind) == 0) return false;
    // Two nodes of one disk differ in inode, so st_rdev decides; b must be a block device too,
    // since character devices number theirs separately.
    if (kind == BLOCK_DEVICES) return S_ISBLK(b.st_mode) && a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool host_same_file(int handle, int other, FileKinds kinds) {
    struct stat a, b;
    return fstat(handle, &a) == 0 && fstat(other, &b) == 0 && same_file(a, b, kinds);
}

bool host_name_is_file_of(const char *path, int handle, FileKinds kinds) {
    struct stat a, b;
    return stat(path, &a) == 0 && fstat(handle, &b) == 0 && same_file(a, b, kinds);
}

int host_standard_stream_named(const char *path) {
    struct stat named, null_device;
    const bool leads = stat(path, &named) == 0;
    const bool is_null = stat("/dev/null", &null_device) == 0 && leads && S_ISCHR(named.st_mode) &&
                         named.st_rdev == null_device.st_rdev;
    static const char *const names[][3] = {
        {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"},
        {"/dev/stderr", "/dev/fd/2", "/proc/self/fd/2"},
    };
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        // Names are compared before files, so /dev/stdout still gives 1 when standard output is
        // the null device, which the test below passes over.
        for (const char *standard : names[fd - STDOUT_FILENO])
            if (strcmp(path, standard) == 0) return fd;
        struct stat st;
        if (leads && !is_null && fstat(fd, &st) == 0 && same_file(named, st, ANY_KIND)) return fd;
    }
    return 0;
}

// The lowest free number from 3 up, so a closed standard stream's number is never taken.
int host_duplicate(int handle) { return fcntl(handle, F_DUPFD_CLOEXEC, STDERR_FILENO + 1); }

bool host_empty_file(int handle) {
    // ftruncate leaves the offset where it was.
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
    // Moving by 0 from the current place only reports it; a pipe cannot seek and gives -1.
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
            if (errno == EAGAIN && host_wait_writable(handle)) continue;
            return false;
        }
        // A write may take only a part: of 10 bytes with 4 taken, the next round offers the other
        // 6. After a failure, the earlier parts stay written.
        bytes += put;
        count -= static_cast<size_t>(put);
    }
    return true;
}

// Not repeated on EINTR: Linux has freed the number by then, and a second close could hit a
// descriptor opened since.
bool host_close(int handle) { return close(handle) == 0; }
