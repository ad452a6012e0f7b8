// Preloaded into a program under test: close of the one file that
// FAIL_CLOSE_PATH names closes it as usual but reports failure (EIO), as a
// device or a network file system may at the last moment. Every other close
// is left alone.
#include "names_file.h"

#include <cerrno>
#include <dlfcn.h>

extern "C" int close(int fd) {
    using CloseFunction = int (*)(int);
    static const auto real_close = reinterpret_cast<CloseFunction>(dlsym(RTLD_NEXT, "close"));
    const bool fail = names_file(fd, "FAIL_CLOSE_PATH");
    const int result = real_close(fd);
    if (fail && result == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}
