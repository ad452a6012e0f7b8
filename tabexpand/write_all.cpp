// The write loop, waiting with poll where a descriptor cannot take more yet.
#include "write_all.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

bool wait_until_ready(int handle, short events) {
    pollfd ready{handle, events, 0};
    int result;
    do result = poll(&ready, 1, -1);
    while (result < 0 && errno == EINTR);
    return result >= 0;
}

bool write_all(int handle, const char *bytes, size_t count) {
    while (count > 0) {
        ssize_t put = write(handle, bytes, count);
        if (put < 0 && errno == EINTR) continue;
        // Full, and non-blocking: not broken. The next write says what the
        // descriptor has come to, room or a real error.
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_until_ready(handle, POLLOUT)) return false;
            continue;
        }
        if (put < 0) return false;
        bytes += put;
        count -= static_cast<size_t>(put);
    }
    return true;
}
