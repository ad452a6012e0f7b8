// The Intel HEX record stream: data records and the end record with 16-bit
// addresses, ended by one 0x1A.
#pragma once

#include <cstdint>

// The most data bytes one record carries.
constexpr int MAX_RECORD_BYTES = 1024;

// Characters of a record line with n data bytes: ':', then the length, the
// two address bytes, the type, the n data bytes and the checksum, each byte
// as two hex digits, then CR and LF.
constexpr long long record_line_length(long long n) { return 1 + 2 * (1 + 2 + 1 + n + 1) + 2; }

// How many bytes of an input of input_size bytes go into data records under
// the current settings: those after the skip, and of these only the ones at
// the wanted position parity when one parity is kept.
long long selected_byte_count(long long input_size);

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
