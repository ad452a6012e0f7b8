// The pacing clock and the pauses' sleeps.
#pragma once

// The pacing clock: monotonic, in nanoseconds.
constexpr long long SECOND_NS = 1'000'000'000LL;
constexpr long long PAUSE_UNIT_NS = 100'000; // one count of W or M
long long host_clock_ns();

// Waits until the clock reaches the deadline, and never returns before it.
// It sleeps until shortly before the deadline and watches the clock for the
// rest; how shortly follows the wake-ups of this run's earlier sleeps, but
// at least a quarter of any wait of half a count or more is slept.
void host_wait_until(long long deadline_ns);

// Waits count units of PAUSE_UNIT_NS from now.
inline void host_pause(int count) { host_wait_until(host_clock_ns() + count * PAUSE_UNIT_NS); }
