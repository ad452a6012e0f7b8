// Preloaded into the program under test (LD_PRELOAD): reads and writes of one
// named file fail part way, as a failing disk or a full one makes them.
//
//   FAIL_READ_PATH, FAIL_READ_AFTER, FAIL_READ_ERRNO: reads of that file deliver
//   FAIL_READ_AFTER bytes in all (a read is cut short to stay within them), then
//   fail with the errno FAIL_READ_ERRNO (default EIO).
//
//   FAIL_WRITE_PATH, FAIL_WRITE_AFTER: writes to that file take FAIL_WRITE_AFTER
//   bytes in all; the write that finds no more room fails with ENOSPC.
//
// Every other descriptor is left alone. The names are best given as absolute
// paths (names_file.h).
#include "names_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

long number(const char *variable, long otherwise) {
    const char *text = getenv(variable);
    return text != nullptr && *text != '\0' ? strtol(text, nullptr, 10) : otherwise;
}

std::atomic<long> bytes_read{0};
std::atomic<long> bytes_written{0};

// The bytes of a transfer of count that may still go through, or -1 when the
// transfer must fail.
long allowed(std::atomic<long> &done, long limit, size_t count) {
    const long left = limit - done.load();
    if (left <= 0 && count > 0) return -1;
    const long now = static_cast<long>(count) < left ? static_cast<long>(count) : left;
    return now;
}

using ReadFunction = ssize_t (*)(int, void *, size_t);
using WriteFunction = ssize_t (*)(int, const void *, size_t);

ssize_t shimmed_read(int fd, void *buffer, size_t count) {
    static const auto real_read = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    if (!names_file(fd, "FAIL_READ_PATH")) return real_read(fd, buffer, count);
    const long now = allowed(bytes_read, number("FAIL_READ_AFTER", LONG_MAX), count);
    if (now < 0) {
        errno = static_cast<int>(number("FAIL_READ_ERRNO", EIO));
        return -1;
    }
    const ssize_t got = real_read(fd, buffer, static_cast<size_t>(now));
    if (got > 0) bytes_read += got;
    return got;
}

} // namespace

extern "C" {

ssize_t read(int fd, void *buffer, size_t count) { return shimmed_read(fd, buffer, count); }

ssize_t __read_chk(int fd, void *buffer, size_t count, size_t /*buffer_size*/) {
    return shimmed_read(fd, buffer, count);
}

ssize_t write(int fd, const void *bytes, size_t count) {
    static const auto real_write = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
    if (!names_file(fd, "FAIL_WRITE_PATH")) return real_write(fd, bytes, count);
    const long now = allowed(bytes_written, number("FAIL_WRITE_AFTER", LONG_MAX), count);
    if (now < 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t put = real_write(fd, bytes, static_cast<size_t>(now));
    if (put > 0) bytes_written += put;
    return put;
}

} // extern "C"
