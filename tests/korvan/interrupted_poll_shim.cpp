// Preloaded into the built converter: its first poll fails with EINTR before
// it waits, as a signal whose handler returns makes it; the later ones wait.
// A process that polls more than MAX_POLLS times ends at once with status
// POLLS_WITHOUT_END (99), so that a wait taken again and again without
// waiting ends the run instead of holding up the test.
#include <cerrno>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr long MAX_POLLS = 100'000;
constexpr int POLLS_WITHOUT_END = 99;
long polls;

} // namespace

extern "C" int poll(pollfd *fds, nfds_t count, int timeout) {
    if (++polls > MAX_POLLS) _exit(POLLS_WITHOUT_END);
    if (polls == 1) {
        errno = EINTR;
        return -1;
    }
    using Poll = int (*)(pollfd *, nfds_t, int);
    return reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"))(fds, count, timeout);
}
