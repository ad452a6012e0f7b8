// Preloaded into a program under test: close of the one file that
// FAIL_CLOSE_PATH names closes it as usual but reports failure (EIO), as a
// device or a network file system may at the last moment. Every other close
// is left alone.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

bool names_failing_path(int fd) {
    const char *path = getenv("FAIL_CLOSE_PATH");
    if (path == nullptr || *path == '\0') return false;
    char link[64], target[PATH_MAX], wanted[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0 || realpath(path, wanted) == nullptr) return false;
    target[n] = '\0';
    return strcmp(target, wanted) == 0;
}

} // namespace

extern "C" int close(int fd) {
    using CloseFunction = int (*)(int);
    static const auto real_close = reinterpret_cast<CloseFunction>(dlsym(RTLD_NEXT, "close"));
    const bool fail = names_failing_path(fd);
    const int result = real_close(fd);
    if (fail && result == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}
