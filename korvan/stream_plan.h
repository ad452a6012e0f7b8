// The shape of the record stream, known before its first character: how
// long a record line is, how many bytes of an input go into records, and
// what a whole run sends and waits.
#pragma once

#include "settings.h"

#include <climits>

// The most data bytes one record carries.
constexpr int MAX_RECORD_BYTES = 1024;

// Characters of a record line with n data bytes: ':', then the length, the
// two address bytes, the type, the n data bytes and the checksum, each byte
// as two hex digits, then CR and LF.
constexpr long long record_line_length(long long n) { return 1 + 2 * (1 + 2 + 1 + n + 1) + 2; }

// The longest record line.
constexpr long long MAX_RECORD_LINE = record_line_length(MAX_RECORD_BYTES);

// How many bytes of an input of input_size bytes go into data records under
// the given settings: those after the skip, and of these only the ones at
// the wanted position parity when one parity is kept.
long long selected_byte_count(long long input_size, const ConverterSettings &run);

// What a run sends.
struct StreamPlan {
    long long characters;  // every character of the stream, the final 0x1A included
    long long pause_units; // the sum of their pauses, in counts of W and M
};

// What a count of the plan holds when it does not fit in 63 bits: an input
// of some exbibytes, or pauses that add up to more than 29 million years.
// When the characters do not fit, neither do the pauses.
constexpr long long PLAN_TOO_LARGE = LLONG_MAX;

// The plan for an input of input_size bytes, before the skip, under the
// given settings.
StreamPlan plan_stream(long long input_size, const ConverterSettings &run);
