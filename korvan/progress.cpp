#include "progress.h"

#include "host_clock.h"
#include "host_ending_signals.h"
#include "host_status_line.h"

#include <climits>
#include <cstdio>

bool progress_shown;

namespace {

constexpr long long UNITS_PER_SECOND = SECOND_NS / PAUSE_UNIT_NS;
constexpr long long REDRAW_NS = SECOND_NS / 10;
// A pause must have this much left for a redraw; drawing takes a few
// microseconds, and the rest of the pause still ends on time.
constexpr long long DRAW_ROOM_NS = 50'000;

StreamPlan plan;
bool size_known;
const char *done_word; // "Sent", or "Paced" when no channel takes the stream
long long started_ns;
long long next_draw_ns;
long long sent;
long long units_left; // pause units of the characters after the one whose pause is under way

// m:ss, or h:mm:ss from an hour on.
void put_time(char *into, size_t size, long long s) {
    if (s >= 3600)
        snprintf(into, size, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        snprintf(into, size, "%lld:%02lld", s / 60, s % 60);
}

// The seconds, rounded up, that units pause counts and ns nanoseconds more
// take: counted in whole seconds first, so that no plan can overflow them.
long long seconds_up(long long units, long long ns) {
    const long long part_ns = units % UNITS_PER_SECOND * PAUSE_UNIT_NS + ns;
    return units / UNITS_PER_SECOND + (part_ns + SECOND_NS - 1) / SECOND_NS;
}

// The whole percent that part is of whole (0 <= part <= whole, whole > 0);
// for a whole so large that 100 times part does not fit, part is measured in
// hundredths of it.
long long percent(long long part, long long whole) {
    return part <= LLONG_MAX / 100 ? 100 * part / whole : part / (whole / 100);
}

// pause_left: what the pause under way still has to wait.
void draw(long long now, long long pause_left_ns) {
    char elapsed[24], line[160];
    put_time(elapsed, sizeof elapsed, (now - started_ns) / SECOND_NS);
    if (!size_known) {
        snprintf(line, sizeof line, "%s %lld characters, %s elapsed", done_word, sent, elapsed);
    } else {
        const long long shown = sent < plan.characters ? sent : plan.characters;
        char left[24];
        // Rounded up, so that it reads 0:00 only at the end.
        put_time(
            left, sizeof left,
            seconds_up(units_left > 0 ? units_left : 0, pause_left_ns > 0 ? pause_left_ns : 0));
        snprintf(line, sizeof line, "%s %lld of %lld characters (%lld%%), %s elapsed, %s left",
                 done_word, shown, plan.characters,
                 plan.characters > 0 ? percent(shown, plan.characters) : 100, elapsed, left);
    }
    host_status_line_show(line);
}

} // namespace

void progress_begin(const StreamPlan *stream, bool sending) {
    progress_shown = false;
    // A plan too large to count shows the characters sent and the time
    // elapsed, as for an input of unknown size.
    size_known = stream != nullptr && stream->characters != PLAN_TOO_LARGE &&
                 stream->pause_units != PLAN_TOO_LARGE;
    if (size_known) {
        plan = *stream;
        if (plan.pause_units < UNITS_PER_SECOND) return;
        units_left = plan.pause_units;
    }
    done_word = sending ? "Sent" : "Paced";
    host_catch_ending_signals();
    if (!host_status_line_open()) return;
    progress_shown = true;
    host_lower_soft_cpu_limit();
    started_ns = next_draw_ns = host_clock_ns();
    sent = 0;
}

void progress_pause(int count) {
    if (count > 0) {
        long long now = host_clock_ns();
        const long long end = now + count * PAUSE_UNIT_NS;
        units_left -= count;
        while ((now > next_draw_ns ? now : next_draw_ns) <= end - DRAW_ROOM_NS) {
            host_wait_until(next_draw_ns); // at once when it has passed
            now = host_clock_ns();
            draw(now, end - now);
            next_draw_ns = now + REDRAW_NS;
            now = host_clock_ns();
        }
        host_wait_until(end);
    }
    ++sent;
}

void progress_end() {
    if (progress_shown) host_status_line_close();
    progress_shown = false;
}
