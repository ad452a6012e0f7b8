#include "host_clock.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace {

// The pauses' sleeps: a sleep ends some tens of microseconds after the time
// asked, and by how much varies with the machine and its load. The last
// WAKE_SAMPLES of those delays are kept, and a sleep is aimed early by a low
// percentile of them, so that most sleepers wake just after the deadline and
// little time is spent watching the clock. The lead starts at a delay that is
// common on an idle machine and never exceeds MAX_WAKE_LEAD_NS, so that a run
// of long delays on a busy machine cannot turn long pauses into spinning;
// nor does it take more than three quarters of any one wait (see
// host_wait_until).
constexpr int WAKE_SAMPLES = 32;
constexpr int WAKE_PERCENTILE_RANK = WAKE_SAMPLES / 8;
constexpr long long MAX_WAKE_LEAD_NS = 1'000'000;
// A wait shorter than this is watched on the clock alone: a sleep would
// lengthen it by more than it lasts. The shortest pause, one count, sleeps.
constexpr long long MIN_SLEEP_NS = PAUSE_UNIT_NS / 2;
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

// A time on the pacing clock as the timers take it: whole seconds and the
// nanoseconds past them.
timespec timespec_of(long long ns) {
    return {static_cast<time_t>(ns / SECOND_NS), static_cast<long>(ns % SECOND_NS)};
}

} // namespace

long long host_clock_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * SECOND_NS + now.tv_nsec;
}

void host_wait_until(long long deadline_ns) {
    const long long left = deadline_ns - host_clock_ns();
    if (left >= MIN_SLEEP_NS) {
        // The lead never takes more than three quarters of the wait: a lead
        // that late wake-ups made longer than the pauses would otherwise turn
        // them all into spinning, and with no more sleeps it would never
        // learn otherwise. So every wait long enough sleeps, and its wake-up
        // is a sample.
        const long long wake = deadline_ns - std::min(wake_lead_ns, left - left / 4);
        const timespec at = timespec_of(wake);
        int slept;
        while ((slept = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr)) == EINTR) {
        }
        if (slept == 0) note_wake_up(host_clock_ns() - wake);
    }
    while (host_clock_ns() < deadline_ns) {
    }
}
