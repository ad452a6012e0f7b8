// Preloaded into a program under test (LD_PRELOAD): opening a name that
// begins with REFUSED_PREFIX fails with REFUSED_ERRNO, both set where the
// library is built: /dev/null with EACCES, as on a system whose /dev is
// mounted without device access; anything under /proc/ with ENOENT, as in a
// chroot or a container that does not mount it. Every other name opens as
// usual. The open calls that a build may make are all covered: the plain
// ones and those of a build with _FORTIFY_SOURCE.
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>

namespace {

using OpenFunction = int (*)(const char *, int, ...);

int refuse_or_open(const char *path, int flags, mode_t mode) {
    if (std::strncmp(path, REFUSED_PREFIX, sizeof REFUSED_PREFIX - 1) == 0) {
        errno = REFUSED_ERRNO;
        return -1;
    }
    static const auto next = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "open"));
    return next(path, flags, mode);
}

} // namespace

// The mode follows the flags only when the call may create a file.
#define MODE_ARGUMENT(flags, mode)                                                                 \
    mode_t mode = 0;                                                                               \
    if (((flags) & (O_CREAT | O_TMPFILE)) != 0) {                                                  \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        mode = va_arg(arguments, mode_t);                                                          \
        va_end(arguments);                                                                         \
    }

extern "C" {

int open(const char *path, int flags, ...) {
    MODE_ARGUMENT(flags, mode);
    return refuse_or_open(path, flags, mode);
}

int open64(const char *path, int flags, ...) {
    MODE_ARGUMENT(flags, mode);
    return refuse_or_open(path, flags, mode);
}

int __open_2(const char *path, int flags) { return refuse_or_open(path, flags, 0); }

int __open64_2(const char *path, int flags) { return refuse_or_open(path, flags, 0); }

} // extern "C"
