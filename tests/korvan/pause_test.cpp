// The pauses of the built program against the machine's timer, played by a
// preloaded clock library (clock_shim.cpp): wake-ups made late on purpose,
// and a clock that has run for weeks. A pause sleeps for most of its length,
// so that a paced run costs about what the timer costs, whatever the
// wake-ups were like before. And the pause itself, called in this process,
// is never shorter than asked.
#include "host_clock.h"
#include "korvan_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

constexpr long long DAY_NS = 86'400 * SECOND_NS;

double cpu_seconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval &t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// What the timer costs here: the CPU time of this thread as a share of the
// wall time while it sleeps again and again, for 0.2 s, for what is left of
// a pause of count units once a wake-up's usual delay is taken off.
double timer_share(int count) {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const timespec gap{0, count * 100'000L - 50'000};
    const double cpu = cpu_seconds(RUSAGE_THREAD);
    const auto started = std::chrono::steady_clock::now();
    for (long i = 0; i < 200'000'000 / gap.tv_nsec; ++i)
        clock_nanosleep(CLOCK_MONOTONIC, 0, &gap, nullptr);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
    return (cpu_seconds(RUSAGE_THREAD) - cpu) / wall.count();
}

struct ClockReport {
    long long sleeps = -1, invalid = -1, least_ahead = 0, median_ahead = 0, most_ahead = 0;
};

ClockReport read_report(const std::string &text) {
    ClockReport r;
    std::istringstream words(text);
    std::string sleeps, invalid, ahead;
    words >> sleeps >> r.sleeps >> invalid >> r.invalid >> ahead >> r.least_ahead >>
        r.median_ahead >> r.most_ahead;
    return r;
}

struct PacedRun {
    RunResult run;
    ClockReport clock;
    double cpu_share = 0;
};

// Runs "in.bin W count" with no channel (the pauses are taken all the same)
// under the clock library with the given settings.
PacedRun paced_run(ScratchDir &dir, int count, const std::vector<std::string> &clock) {
    RunOptions options;
    options.env = {"LD_PRELOAD=" CLOCK_SHIM, "ASAN_OPTIONS=verify_asan_link_order=0",
                   "KORVAN_CLOCK_REPORT=" + dir.file("clock.txt")};
    options.env.insert(options.env.end(), clock.begin(), clock.end());
    PacedRun p;
    const double cpu = cpu_seconds(RUSAGE_CHILDREN);
    const auto started = std::chrono::steady_clock::now();
    p.run = korvan(dir, {"in.bin", "W", std::to_string(count)}, options);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
    p.cpu_share = (cpu_seconds(RUSAGE_CHILDREN) - cpu) / wall.count();
    p.clock = read_report(dir.read("clock.txt"));
    return p;
}

// Pauses before every character but the CRs.
long long pauses_of(size_t image_size) {
    const long long records = (static_cast<long long>(image_size) + 31) / 32 + 1;
    const long long characters = 2 * static_cast<long long>(image_size) + 13 * records + 1;
    return characters - records;
}

// Late wake-ups, once taken as the lead of every sleep, used to make every
// pause of W 1 (100 us) spin on the clock for the rest of the run. Each pause
// still sleeps, so the lead learns again from the next wake-ups; and a run
// costs about what the timer costs, also at W 10 and unforced.
TEST(Pause, SleepsThroughTheRunAndCostsAboutWhatTheTimerCosts) {
    struct Case {
        const char *why;
        size_t image_size;
        int count;
        std::vector<std::string> clock;
    };
    const Case cases[] = {
        {"W 1, the first 40 wake-ups 150 us late",
         2000,
         1,
         {"KORVAN_LATE_SLEEPS=40", "KORVAN_LATE_NS=150000"}},
        {"W 1, the first 3 wake-ups 1 ms late",
         2000,
         1,
         {"KORVAN_LATE_SLEEPS=3", "KORVAN_LATE_NS=1000000"}},
        {"W 1", 2000, 1, {}},
        {"W 10", 400, 10, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const double timer = timer_share(c.count);
        ScratchDir dir;
        dir.write("in.bin", random_image(c.image_size));
        const PacedRun p = paced_run(dir, c.count, c.clock);
        EXPECT_EQ(p.run.status, 0) << p.run.err;
        EXPECT_GE(p.clock.sleeps, pauses_of(c.image_size) * 9 / 10);
        // Spinning through the pauses takes the whole core (1.0); the timer,
        // on an idle machine, about a quarter of it at W 1 and a thirtieth
        // at W 10.
        EXPECT_LT(p.cpu_share, timer + 0.3) << "the timer costs " << timer;
    }
}

// The sleeps learn from the wake-ups how early to aim, within the most lead
// that a pause of 1 ms allows: three quarters of it, so that a quarter is
// still slept. Without learning each would aim 0.95 ms ahead, as an idle
// machine's wake-ups would have it.
TEST(Pause, SleepsAimEarlyByWhatTheWakeUpsTeach) {
    struct Case {
        const char *why;
        size_t image_size;
        std::vector<std::string> clock;
        std::optional<long long> median_ahead_at_least = {}, median_ahead_at_most = {};
    };
    const Case cases[] = {
        // The sleeps aim that much early, as far as a quarter of each pause
        // must still be slept, so that most pauses end about 0.1 ms late
        // instead of 0.8 ms; the most lead allowed is 0.25 ms ahead.
        {"every wake-up 0.8 ms late",
         400,
         {"KORVAN_LATE_SLEEPS=1000000", "KORVAN_LATE_NS=800000"},
         {},
         400'000},
        // More than the most lead a sleep takes (1 ms): the lead stops at
        // three quarters of each pause, so the sleeps aim ahead of the clock
        // (a quarter of 1 ms is 250'000), not at a time already past, where
        // they would not sleep at all.
        {"every wake-up 2 ms late",
         100,
         {"KORVAN_LATE_SLEEPS=1000000", "KORVAN_LATE_NS=2000000"},
         125'000},
        // Spread through the run: the lead follows the earliest wake-ups, not
        // the late ones, so most pauses still aim about 0.95 ms ahead instead
        // of the 0.25 ms that the late ones would allow.
        {"a quarter of the wake-ups 0.8 ms late",
         400,
         {"KORVAN_LATE_EVERY=4", "KORVAN_LATE_NS=800000"},
         600'000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        dir.write("in.bin", random_image(c.image_size));
        const PacedRun p = paced_run(dir, 10, c.clock);
        EXPECT_EQ(p.run.status, 0) << p.run.err;
        EXPECT_GE(p.clock.sleeps, pauses_of(c.image_size) * 9 / 10);
        if (c.median_ahead_at_least) {
            EXPECT_GE(p.clock.median_ahead, *c.median_ahead_at_least);
        }
        if (c.median_ahead_at_most) {
            EXPECT_LE(p.clock.median_ahead, *c.median_ahead_at_most);
        }
    }
}

// The deadline of each sleep, as whole seconds and nanoseconds, after 30 and
// 400 days of uptime: a valid time, and within the pause that asked for it.
TEST(Pause, DeadlinesAfterLongUptimes) {
    ScratchDir dir;
    dir.write("in.bin", random_image(100));
    for (const long long shift :
         {30 * DAY_NS + 123'456'789, 30 * DAY_NS + 999'990'000, 400 * DAY_NS}) {
        SCOPED_TRACE(std::to_string(shift) + " ns of uptime added");
        const PacedRun p = paced_run(dir, 1, {"KORVAN_CLOCK_SHIFT_NS=" + std::to_string(shift)});
        EXPECT_EQ(p.run.status, 0) << p.run.err;
        EXPECT_EQ(p.clock.invalid, 0);
        EXPECT_GE(p.clock.sleeps, pauses_of(100) * 9 / 10);
        EXPECT_GT(p.clock.least_ahead, -SECOND_NS / 2);
        EXPECT_LE(p.clock.most_ahead, 100'000);
    }
}

TEST(Pause, NeverShorterThanAsked) {
    for (int count : {1, 10, 37}) {
        auto start = steady_clock::now();
        host_pause(count);
        auto took = steady_clock::now() - start;
        EXPECT_GE(took, count * 100us);
        EXPECT_LT(took, count * 100us * 3 + 50ms);
    }
}

TEST(Pause, PausesInARowAreNeverShortAsTheSleepsAdapt) {
    // The lead of each sleep follows the wake-ups measured before it; a run of
    // pauses must stay long enough whatever it has learnt.
    for (int i = 0; i < 300; ++i) {
        const long long start = host_clock_ns();
        host_pause(1);
        ASSERT_GE(host_clock_ns() - start, PAUSE_UNIT_NS) << "pause " << i;
    }
}

} // namespace
