#include "stream_plan.h"

#include "pacing.h"

namespace {

// Sums and products of a plan's counts, held at PLAN_TOO_LARGE when they do
// not fit.
long long plus(long long a, long long b) {
    long long sum;
    return __builtin_add_overflow(a, b, &sum) ? PLAN_TOO_LARGE : sum;
}

long long times(long long a, long long b) {
    long long product;
    return __builtin_mul_overflow(a, b, &product) ? PLAN_TOO_LARGE : product;
}

} // namespace

long long selected_byte_count(long long input_size, const ConverterSettings &run) {
    const long long after_skip = input_size > run.skip_count ? input_size - run.skip_count : 0;
    if (!run.one_parity_only) return after_skip;
    // Positions 0, 2, 4 ... after the skip are the even ones.
    return run.wanted_parity == 0 ? (after_skip + 1) / 2 : after_skip / 2;
}

StreamPlan plan_stream(long long input_size, const ConverterSettings &run) {
    const long long bytes = selected_byte_count(input_size, run);
    const long long length = signed16(run.record_length);
    const long long full = bytes / length, rest = bytes % length;
    long long characters = times(full, record_line_length(length));
    long long lines = full;
    if (rest > 0) {
        characters = plus(characters, record_line_length(rest));
        lines = plus(lines, 1);
    }
    if (run.end_record) {
        characters = plus(characters, record_line_length(0));
        lines = plus(lines, 1);
    }
    characters = plus(characters, 1); // the final 0x1A
    if (characters == PLAN_TOO_LARGE) return {PLAN_TOO_LARGE, PLAN_TOO_LARGE};
    // Each line has one CR; every other character waits as a ':' does.
    return {characters, plus(times(characters - lines, pause_count(run.char_delay)),
                             times(lines, pause_count(run.record_end_delay)))};
}
