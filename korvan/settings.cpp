/*
 * Holds the option values that a run shares, reset by run_conversion before it reads the command
 * line.
 */
#include "settings.h"

ConverterSettings settings;

void reset_settings() {
    // The whole struct is replaced, so nothing survives from an earlier run; a field left out here
    // would become zero.
    settings = ConverterSettings{
        .input_name = "",
        .output_name = "",
        .checksum_adjust = 1,
        .to_file = false,
        .to_aux = false,
        .load_address = 0,
        .start_address = 0,
        .record_length = 32,
        .char_delay = 0,
        .record_end_delay = 0,
        .to_console = false,
        .one_parity_only = false,
        .wanted_parity = 0,
        .end_record = true,
        .skip_count = 0,
        .file_standard_stream = 0,
    };
}
