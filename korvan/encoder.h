// The Intel HEX record stream: data records and the end record with 16-bit
// addresses, ended by one 0x1A.
#pragma once

#include <cstdint>

// The sum of every byte placed in a data record so far.
extern uint16_t data_sum;

// What a stream came to, for what the run says of it beside the summary.
struct StreamEnd {
    bool summarised;        // it ran to its summary, not cut short
    long long data_bytes;   // data bytes in all, which the summary counts modulo 65536
    bool skip_left_nothing; // a skip above 0 took the input to its end
};

// Converts the whole input: skip, data records, end record, the console
// summary and the final 0x1A. Stops early, after the record under way, once
// every channel asked for has failed (channels_stream_cut). The first record
// of more than 255 data bytes is warned about on standard error.
StreamEnd convert_stream();
