#include "write_all.h"

#include <cerrno>
#include <unistd.h>

bool write_all(int handle, const char *bytes, size_t count) {
    while (count > 0) {
        ssize_t put = write(handle, bytes, count);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        bytes += put;
        count -= static_cast<size_t>(put);
    }
    return true;
}
