// The option values of one run.
//
// The command line fills these before the conversion starts; afterwards only
// load_address and skip_count change, and only through the encoder.
#pragma once

#include <cstdint>

struct ConverterSettings {
    const char *input_name;   // file to convert (the first word, held whole)
    const char *output_name;  // file that receives the hex stream; "" when none; also the
                              // name that the file channel's diagnostics give
    uint16_t checksum_adjust; // 1: two's-complement checksums, 0: ones' complement
    bool to_file;             // hex stream to the output file
    bool to_aux;              // hex stream to the auxiliary device
    uint16_t load_address;    // address of the next data record
    uint16_t start_address;   // address carried by the end record
    uint16_t record_length;   // most data bytes per record, read as signed
    // The pauses, read as signed; each falls after the console and the file
    // take the character and before the serial device does (emit_char).
    uint16_t char_delay;       // W: the pause of each character but CR
    uint16_t record_end_delay; // M: the pause of each CR
    bool to_console;           // hex stream to the console
    bool one_parity_only;      // keep only bytes of one position parity
    uint16_t wanted_parity;    // 0: even positions, 1: odd positions
    bool end_record;           // finish the stream with an end record
    uint16_t skip_count;       // input bytes discarded before the first record
    int file_standard_stream;  // F names standard output or error: the descriptor the stream
                               // goes through, 1 or the one standard error's file was set
                               // aside on; 0 for any other name
};

extern ConverterSettings settings;

// Every setting at its default.
void reset_settings();

// A 16-bit word read as a signed number.
inline int16_t signed16(uint16_t word) { return static_cast<int16_t>(word); }
