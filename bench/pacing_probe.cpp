// Two measurements of korvan's pacing, each printed as one line: the pauses
// measured, the overshoot per pause (mean, 99th percentile, max, min), the pauses that came
// out short, and the CPU time (user + system) against the wall time.
//
//   pacing_probe pause COUNT N        calls host_pause(COUNT) N times and
//                                     times each call on the same clock
//   pacing_probe run KORVAN IMAGE W M runs korvan with its serial device on a
//                                     pseudo-terminal and times, as the
//                                     receiver sees them, the gaps before
//                                     the characters that a pause precedes
#include "host_clock.h"
#include "host_standard_streams.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

double now_us() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double cpu_us(const timeval &t) {
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec);
}

struct Tally {
    long pauses = 0, short_pauses = 0;
    double sum = 0, worst = 0, least = 1e9;
    std::vector<double> all;

    void add(double over) {
        all.push_back(over);
        ++pauses;
        sum += over;
        worst = std::max(worst, over);
        least = std::min(least, over);
        if (over < 0) ++short_pauses;
    }
    void print(const char *what, double cpu, double wall) {
        std::sort(all.begin(), all.end());
        const double p99 = all.empty() ? 0.0 : all[all.size() * 99 / 100];
        printf("%-10s pauses %6ld  overshoot mean %7.1f us  p99 %7.1f us  max %8.1f us  "
               "min %8.1f us  short %ld  cpu/wall %.3f\n",
               what, pauses, pauses > 0 ? sum / static_cast<double>(pauses) : 0.0, p99, worst,
               least, short_pauses, cpu / wall);
    }
};

int probe_pause(int count, int n) {
    host_start();
    Tally tally;
    rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    const double started = now_us();
    for (int i = 0; i < n; ++i) {
        const double at = now_us();
        host_pause(count);
        tally.add(now_us() - at - count * 100.0);
    }
    const double wall = now_us() - started;
    getrusage(RUSAGE_SELF, &after);
    const double cpu = cpu_us(after.ru_utime) + cpu_us(after.ru_stime) - cpu_us(before.ru_utime) -
                       cpu_us(before.ru_stime);
    char what[32];
    snprintf(what, sizeof what, "pause %d", count);
    tally.print(what, cpu, wall);
    return 0;
}

int probe_run(const char *korvan, const char *image, const char *w_word, const char *m_word) {
    const int w = atoi(w_word), m = atoi(m_word);
    int master, slave;
    char name[256];
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) return 1;

    const double started = now_us();
    pid_t pid = fork();
    if (pid == 0) {
        close(master);
        std::string aux = std::string("KORVAN_AUX=") + name;
        putenv(aux.data());
        // Standard error too, so that no progress line is drawn.
        if (freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
        if (freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
        execl(korvan, korvan, image, "A", "W", w_word, "M", m_word, static_cast<char *>(nullptr));
        _exit(127);
    }

    // Each byte's arrival; a read that returns several bytes gives them all
    // the same time, so bunched characters count as short pauses.
    Tally tally;
    double last = 0;
    bool first = true;
    char buf[256];
    for (bool done = false; !done;) {
        ssize_t got = read(master, buf, sizeof buf);
        if (got <= 0) break;
        const double at = now_us();
        for (ssize_t i = 0; i < got; ++i) {
            const int count = buf[i] == '\r' ? m : w;
            if (!first && count > 0) {
                tally.add((at - last) - count * 100.0);
            }
            first = false;
            last = at;
            if (buf[i] == '\x1A') done = true;
        }
    }
    int status;
    rusage usage;
    wait4(pid, &status, 0, &usage);
    const double wall = now_us() - started;
    const double cpu = cpu_us(usage.ru_utime) + cpu_us(usage.ru_stime);
    char what[32];
    snprintf(what, sizeof what, "run W %d", w);
    tally.print(what, cpu, wall);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 4 && strcmp(argv[1], "pause") == 0)
        return probe_pause(atoi(argv[2]), atoi(argv[3]));
    if (argc == 6 && strcmp(argv[1], "run") == 0)
        return probe_run(argv[2], argv[3], argv[4], argv[5]);
    fprintf(stderr, "usage: pacing_probe pause COUNT N | run KORVAN IMAGE W M\n");
    return 2;
}
