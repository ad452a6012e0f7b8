// The Intel HEX record stream: data records and the end record with 16-bit
// addresses, ended by one 0x1A.
#pragma once

#include <cstdint>

// Run state of the conversion.
extern uint16_t byte_position; // input bytes read since the skip; low bit is the parity
extern uint16_t data_sum;      // sum of every byte placed in a data record
extern bool input_exhausted;   // a read found the end of the input or an error

// Converts the whole input: skip, data records, end record, the console
// summary and the final 0x1A.
void convert_stream();

// Reads until count bytes are selected or the input ends and writes them as
// one data record; with none selected writes the end record if one is
// wanted. Returns the number of bytes selected.
uint16_t write_record(int16_t count);
