// Preloaded into the built converter: the sleep of a pause, once
// KORVAN_OVERFLOW_AFTER sleeps have been made, recurses until the stack
// overflows, as a fault in the program's own code would.
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

namespace {

volatile bool bottom_found = false; // never set: the recursion ends only in the fault

int descend(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (bottom_found) return frame[0];
    return descend(depth + 1) + frame[0];
}

} // namespace

extern "C" int clock_nanosleep(clockid_t clock, int flags, const timespec *at, timespec *left) {
    static long sleeps;
    static const char *const after = getenv("KORVAN_OVERFLOW_AFTER");
    if (after != nullptr && ++sleeps > atol(after)) descend(0);
    using Sleep = int (*)(clockid_t, int, const timespec *, timespec *);
    static const auto next = reinterpret_cast<Sleep>(dlsym(RTLD_NEXT, "clock_nanosleep"));
    return next(clock, flags, at, left);
}
