// Preloaded into the built converter: ttyname and ttyname_r find no name for
// any terminal (ENODEV), as in a container whose terminal is not under its
// /dev. Everything else about the terminals is left alone.
#include <cerrno>
#include <cstddef>

extern "C" char *ttyname(int) {
    errno = ENODEV;
    return nullptr;
}

extern "C" int ttyname_r(int, char *, size_t) { return ENODEV; }
