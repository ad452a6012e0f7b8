#include "command_line.h"

#include "channels.h"
#include "console.h"
#include "encoder.h"
#include "host.h"
#include "input.h"
#include "option_values.h"
#include "settings.h"

#ifndef KORVAN_VERSION
#define KORVAN_VERSION "0"
#endif

namespace {

void print_banner() {
    console_print("KORVAN binary image to Intel HEX converter\n");
    console_print("Version " KORVAN_VERSION "\n");
}

void usage() {
    static const char *const lines[] = {
        "Try:  KORVAN <file> <options>, where <options> is",
        " one or more of the following:",
        "\n\t L <xxxx> set load address,(default 0000)",
        "\n\t R <xxxx> set start address,(default 0000)",
        "\n\t B <dddd> record byte count, default 32,",
        "\n\t S <dddd> skip <dddd> bytes before processing,",
        "\n\t W <dddd> delay between characters,(0-65535)",
        "\n\t M <dddd> delay at end of line(0-65535),",
        "\n\t F <file> send hex to <file>,",
        "\n\t A Send to the AUX device,",
        "\n\t Z Make 1's complement checksums,",
        "\n\t X Output to the console,",
        "\n\t E Do only even addressed bytes,",
        "\n\t O Do only odd addressed bytes,",
    };
    for (const char *line : lines) console_print("%s", line);
}

char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Checks a record length taken by B; prints the refusal when it cannot run.
bool record_length_ok(uint16_t length) {
    if (signed16(length) > 1024) {
        console_print("Byte count must be <1025\n");
        return false;
    }
    if (signed16(length) < 1) {
        console_print("Byte count must be >0\n");
        return false;
    }
    if (length > 255)
        host_warn("warning", "records of more than 255 bytes are not standard Intel HEX");
    return true;
}

// Writes out the console and returns the exit status: 1 when a file could
// not be read or written, which only standard error tells; 0 otherwise.
int end_process(bool io_failed = false) {
    console_flush();
    return io_failed ? 1 : 0;
}

} // namespace

bool read_options(int word_count, char **words) {
    bool options_ok = true;
    for (int i = 1; i < word_count; i++) {
        const char *word = words[i];
        while (*word == '-') word++;
        const char key = to_upper(*word);

        // Options with a value use up the next word, whatever it holds.
        const char *value = nullptr;
        if (key == 'L' || key == 'R' || key == 'B' || key == 'S' || key == 'W' || key == 'M' ||
            key == 'F')
            value = i + 1 < word_count ? words[++i] : nullptr;

        switch (key) {
        case 'L':
        case 'R': {
            uint16_t *field = key == 'L' ? &settings.load_address : &settings.start_address;
            if (value != nullptr && parse_hex_value(value, field)) {
                console_print(key == 'L' ? "Load address: %x\n" : "Start address: %x\n", *field);
            } else {
                console_print("Bad hex number\n");
                options_ok = false;
            }
            break;
        }
        case 'B':
        case 'S':
        case 'W':
        case 'M': {
            uint16_t *field = key == 'B'   ? &settings.record_length
                              : key == 'S' ? &settings.skip_count
                              : key == 'W' ? &settings.char_delay
                                           : &settings.record_end_delay;
            if (value == nullptr || !parse_decimal_value(value, field)) {
                console_print("Bad decimal number\n");
                options_ok = false;
                break;
            }
            const char *message = key == 'B'   ? "%d Byte records\n"
                                  : key == 'S' ? "Skip %d bytes\n"
                                  : key == 'W' ? "Delay %d between characters\n"
                                               : "Delay %d at end of record\n";
            console_print(message, *field);
            if (key == 'B' && !record_length_ok(*field)) options_ok = false;
            break;
        }
        case 'F':
            if (value == nullptr) {
                console_print("Missing a filename\n");
                break;
            }
            settings.output_name = value;
            settings.to_file = true;
            console_print("Sending output to %s\n", settings.output_name);
            break;
        case 'A':
            settings.to_aux = true;
            console_print("Output to AUX\n");
            aux_handle = host_open_aux();
            break;
        case 'Z':
            settings.checksum_adjust = 0;
            console_print("1's complement checksum\n");
            break;
        case 'X':
            settings.to_console = true;
            console_print("Output to the console\n");
            break;
        case 'E':
        case 'O':
            settings.one_parity_only = true;
            settings.wanted_parity = key == 'E' ? 0 : 1;
            console_print(key == 'E' ? "Doing only even bytes\n" : "Doing only odd bytes\n");
            break;
        case 'N':
            settings.end_record = false;
            console_print("Don't generate an EOF record\n");
            break;
        default:
            console_print("Bad option: %s\n", word);
            options_ok = false;
            break;
        }
    }
    return options_ok;
}

int korvan_main(int word_count, char **words) {
    host_start();
    reset_settings();
    byte_position = 0;
    input_exhausted = false;

    print_banner();
    if (word_count < 1) {
        usage();
        return end_process();
    }
    settings.input_name = words[0];
    if (!read_options(word_count, words)) {
        usage();
        return end_process();
    }

    input_handle = host_open_input(settings.input_name);
    input_begin(settings.input_name);
    if (input_handle < 0) {
        console_print("\nCan't find %s", settings.input_name);
        return end_process();
    }
    if (settings.to_file) {
        output_handle = host_create_output(settings.output_name, input_handle);
        if (output_handle < 0) {
            console_print("\nCan't create %s", settings.output_name);
            return end_process();
        }
        file_channel_begin(settings.output_name);
    }
    convert_stream();
    bool io_failed = input_failed();
    if (settings.to_file && !file_channel_close()) io_failed = true;
    return end_process(io_failed);
}
