#include "stream_plan.h"

#include "pacing.h"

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
    long long characters = full * record_line_length(length);
    long long lines = full;
    if (rest > 0) {
        characters += record_line_length(rest);
        ++lines;
    }
    if (run.end_record) {
        characters += record_line_length(0);
        ++lines;
    }
    ++characters; // the final 0x1A
    // Each line has one CR; every other character waits as a ':' does.
    return {characters, (characters - lines) * pause_count(run.char_delay) +
                            lines * pause_count(run.record_end_delay)};
}
