// Preloaded into the built converter to play the machine's clock and timer:
//   KORVAN_CLOCK_SHIFT_NS  added to every reading of CLOCK_MONOTONIC, as
//                          after that much uptime; the deadlines given to
//                          clock_nanosleep are taken back by as much
//   KORVAN_LATE_SLEEPS     the first this many sleeps wake up late...
//   KORVAN_LATE_NS         ...by this much, as on a busy machine
//   KORVAN_LATE_EVERY      if set, instead the first sleep and every this
//                          many after it wake up late by KORVAN_LATE_NS
//   KORVAN_CLOCK_REPORT    a file that gets, when the process exits, the
//                          sleeps made, those whose deadline was not a valid
//                          time, and the least, the median and the most time
//                          from the call to its deadline (ns), as words:
//                          "sleeps N invalid N ahead MIN MEDIAN MAX"
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <iterator>

namespace {

constexpr long long SECOND_NS = 1'000'000'000LL;

long long setting(const char *name) {
    const char *value = getenv(name);
    return value != nullptr ? atoll(value) : 0;
}

// Read once: the clock is read very often while a pause watches it.
long long clock_shift() {
    static const long long shift = setting("KORVAN_CLOCK_SHIFT_NS");
    return shift;
}

template <typename F> F next(const char *name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using GetTime = int (*)(clockid_t, timespec *);
using Sleep = int (*)(clockid_t, int, const timespec *, timespec *);

long long sleeps, invalid;
long long least_ahead = LLONG_MAX, most_ahead = LLONG_MIN;
// The times ahead of the first sleeps, for their median.
long long aheads[1 << 16];
size_t aheads_kept;

long long ns_of(const timespec &t) { return t.tv_sec * SECOND_NS + t.tv_nsec; }

timespec timespec_of(long long ns) {
    return {static_cast<time_t>(ns / SECOND_NS), static_cast<long>(ns % SECOND_NS)};
}

long long true_monotonic_ns() {
    timespec now{};
    next<GetTime>("clock_gettime")(CLOCK_MONOTONIC, &now);
    return ns_of(now);
}

struct Report {
    ~Report() {
        const char *path = getenv("KORVAN_CLOCK_REPORT");
        if (path == nullptr) return;
        FILE *f = fopen(path, "w");
        if (f == nullptr) return;
        std::nth_element(aheads, aheads + aheads_kept / 2, aheads + aheads_kept);
        fprintf(f, "sleeps %lld invalid %lld ahead %lld %lld %lld\n", sleeps, invalid,
                sleeps > 0 ? least_ahead : 0, aheads_kept > 0 ? aheads[aheads_kept / 2] : 0,
                sleeps > 0 ? most_ahead : 0);
        fclose(f);
    }
} report;

} // namespace

extern "C" int clock_gettime(clockid_t clock, timespec *now) {
    const int result = next<GetTime>("clock_gettime")(clock, now);
    if (result == 0 && clock == CLOCK_MONOTONIC) *now = timespec_of(ns_of(*now) + clock_shift());
    return result;
}

extern "C" int clock_nanosleep(clockid_t clock, int flags, const timespec *request,
                               timespec *remain) {
    if (clock != CLOCK_MONOTONIC || (flags & TIMER_ABSTIME) == 0)
        return next<Sleep>("clock_nanosleep")(clock, flags, request, remain);
    ++sleeps;
    if (request->tv_nsec < 0 || request->tv_nsec >= SECOND_NS || request->tv_sec < 0) {
        ++invalid;
        return EINVAL;
    }
    long long deadline = ns_of(*request) - clock_shift();
    const long long ahead = deadline - true_monotonic_ns();
    if (ahead < least_ahead) least_ahead = ahead;
    if (ahead > most_ahead) most_ahead = ahead;
    if (aheads_kept < std::size(aheads)) aheads[aheads_kept++] = ahead;
    const long long every = setting("KORVAN_LATE_EVERY");
    if (every > 0 ? (sleeps - 1) % every == 0 : sleeps <= setting("KORVAN_LATE_SLEEPS"))
        deadline += setting("KORVAN_LATE_NS");
    const timespec at = timespec_of(deadline);
    return next<Sleep>("clock_nanosleep")(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, remain);
}
