#include "clock.h"

#include <algorithm>
#include <cerrno>

namespace {

constexpr long long SECOND_NS = 1'000'000'000LL;

// The pauses' sleeps: a sleep ends some tens of microseconds after the time
// asked, and by how much varies with the machine and its load. The last
// WAKE_SAMPLES of those delays are kept, and a sleep is aimed early by a low
// percentile of them, so that most sleepers wake just after the deadline and
// little time is spent watching the clock. The lead starts at a delay that is
// common on an idle machine and never exceeds MAX_WAKE_LEAD_NS, so that a run
// of long delays on a busy machine cannot turn the pauses into spinning.
constexpr int WAKE_SAMPLES = 32;
constexpr int WAKE_PERCENTILE_RANK = WAKE_SAMPLES / 8;
constexpr long long MAX_WAKE_LEAD_NS = 1'000'000;
long long wake_delays[WAKE_SAMPLES];
int wake_delays_kept;
int wake_delay_next;
long long wake_lead_ns = 50'000;

void note_wake_up(long long delay_ns) {
    wake_delays[wake_delay_next] = delay_ns;
    wake_delay_next = (wake_delay_next + 1) % WAKE_SAMPLES;
    if (wake_delays_kept < WAKE_SAMPLES) ++wake_delays_kept;
    long long sorted[WAKE_SAMPLES];
    std::copy(wake_delays, wake_delays + wake_delays_kept, sorted);
    const int rank = wake_delays_kept * WAKE_PERCENTILE_RANK / WAKE_SAMPLES;
    std::nth_element(sorted, sorted + rank, sorted + wake_delays_kept);
    wake_lead_ns = std::min(sorted[rank], MAX_WAKE_LEAD_NS);
}

} // namespace

long long host_clock_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * SECOND_NS + now.tv_nsec;
}

timespec host_timespec(long long ns) {
    return {static_cast<time_t>(ns / SECOND_NS), static_cast<long>(ns % SECOND_NS)};
}

void host_wait_until(long long deadline_ns) {
    const long long wake = deadline_ns - wake_lead_ns;
    if (host_clock_ns() < wake) {
        const timespec at = host_timespec(wake);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
        note_wake_up(host_clock_ns() - wake);
    }
    while (host_clock_ns() < deadline_ns) {
    }
}
