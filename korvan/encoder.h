// The Intel HEX record stream: data records and the end record with 16-bit
// addresses, ended by one 0x1A.
#pragma once

#include <cstdint>

// The sum of every byte placed in a data record so far.
extern uint16_t data_sum;

// Converts the whole input: skip, data records, end record, the console
// summary and the final 0x1A. Stops early, after the record under way, once
// every channel asked for has failed (channels_stream_cut).
void convert_stream();
