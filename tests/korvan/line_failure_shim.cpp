// Preloaded into the built converter to make a terminal's line settings
// fail as a broken or vanished serial port would: KORVAN_LINE_FAILURE says
// which call fails with EIO: "read" (tcgetattr), "set" (the first
// tcsetattr, which makes the line raw), "drain" (tcdrain) or "restore" (the
// second tcsetattr, which puts the settings back). "no terminal" makes every
// tcgetattr answer EINVAL, as a block device or a printer driver that takes
// no terminal requests does. "interrupt" makes the
// first tcdrain fail with EINTR instead, as a stop and a continue cutting into
// the drain do; the later ones drain. A process that calls tcdrain more than
// MAX_DRAINS times ends at once with status DRAINS_WITHOUT_END (99), so that
// a drain retried for ever ends the run instead of holding up the test.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool failing(const char *call) {
    const char *which = getenv("KORVAN_LINE_FAILURE");
    return which != nullptr && strcmp(which, call) == 0;
}

template <typename F> F next(const char *name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int set_calls;
int drain_calls;
constexpr int MAX_DRAINS = 100;
constexpr int DRAINS_WITHOUT_END = 99;

} // namespace

extern "C" int tcgetattr(int fd, termios *settings) {
    if (failing("read") || failing("no terminal")) {
        errno = failing("read") ? EIO : EINVAL;
        return -1;
    }
    return next<int (*)(int, termios *)>("tcgetattr")(fd, settings);
}

extern "C" int tcsetattr(int fd, int when, const termios *settings) {
    ++set_calls;
    if ((set_calls == 1 && failing("set")) || (set_calls == 2 && failing("restore"))) {
        errno = EIO;
        return -1;
    }
    return next<int (*)(int, int, const termios *)>("tcsetattr")(fd, when, settings);
}

extern "C" int tcdrain(int fd) {
    if (++drain_calls > MAX_DRAINS) _exit(DRAINS_WITHOUT_END);
    const bool interrupted = drain_calls == 1 && failing("interrupt");
    if (interrupted || failing("drain")) {
        errno = interrupted ? EINTR : EIO;
        return -1;
    }
    return next<int (*)(int)>("tcdrain")(fd);
}
