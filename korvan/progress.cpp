#include "progress.h"

#include "channels.h"
#include "encoder.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/status_line.h"
#include "host/stop_signals.h"
#include "pacing.h"
#include "settings.h"

#include <cstdio>

bool progress_shown;

namespace {

constexpr long long SECOND_NS = 1'000'000'000LL;
constexpr long long REDRAW_NS = SECOND_NS / 10;
// A pause must have this much left for a redraw; drawing takes a few
// microseconds, and the rest of the pause still ends on time.
constexpr long long DRAW_ROOM_NS = 50'000;

StreamPlan plan;
bool size_known;
long long started_ns;
long long next_draw_ns;
long long sent;
long long units_left; // pause units of the characters after the one whose pause is under way

// m:ss, or h:mm:ss from an hour on.
void put_time(char *into, size_t size, long long ns) {
    const long long s = ns / SECOND_NS;
    if (s >= 3600)
        snprintf(into, size, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        snprintf(into, size, "%lld:%02lld", s / 60, s % 60);
}

// pause_left: what the pause under way still has to wait.
void draw(long long now, long long pause_left_ns) {
    char elapsed[24], line[160];
    put_time(elapsed, sizeof elapsed, now - started_ns);
    if (!size_known) {
        snprintf(line, sizeof line, "Sent %lld characters, %s elapsed", sent, elapsed);
    } else {
        const long long shown = sent < plan.characters ? sent : plan.characters;
        const long long left_ns = units_left * PAUSE_UNIT_NS + pause_left_ns;
        char left[24];
        // Rounded up, so that it reads 0:00 only at the end.
        put_time(left, sizeof left, left_ns > 0 ? left_ns + SECOND_NS - 1 : 0);
        snprintf(line, sizeof line, "Sent %lld of %lld characters (%lld%%), %s elapsed, %s left",
                 shown, plan.characters, plan.characters > 0 ? 100 * shown / plan.characters : 100,
                 elapsed, left);
    }
    host_status_line_show(line);
}

} // namespace

StreamPlan plan_stream(long long input_size) {
    const long long bytes = selected_byte_count(input_size);
    const long long length = signed16(settings.record_length);
    const long long full = bytes / length, rest = bytes % length;
    long long characters = full * record_line_length(length);
    long long lines = full;
    if (rest > 0) {
        characters += record_line_length(rest);
        ++lines;
    }
    if (settings.end_record) {
        characters += record_line_length(0);
        ++lines;
    }
    ++characters; // the final 0x1A
    // Each line has one CR; every other character waits as a ':' does.
    return {characters, (characters - lines) * pause_before(':') + lines * pause_before('\r')};
}

void progress_begin() {
    progress_shown = false;
    if (!stream_paced()) return;
    // The line would tear the hex on a terminal that a channel writes to.
    if (channels_reach_stderr_terminal()) return;
    const long long size = host_file_size(input_handle);
    size_known = size >= 0;
    if (size_known) {
        plan = plan_stream(size);
        if (plan.pause_units * PAUSE_UNIT_NS < SECOND_NS) return;
        units_left = plan.pause_units;
    }
    host_catch_stop_signals();
    if (!host_status_line_open()) return;
    progress_shown = true;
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
