#include "command_line.h"

#include "channels.h"
#include "console.h"
#include "encoder.h"
#include "host/diagnostics.h"
#include "host/standard_streams.h"
#include "option_values.h"
#include "settings.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// B: a record length must be one the encoder can use; the console message
// that refuses one it cannot, nullptr for one it can.
const char *record_length_refusal(uint16_t length) {
    if (signed16(length) > MAX_RECORD_BYTES) return "Byte count must be <1025\n";
    if (signed16(length) < 1) return "Byte count must be >0\n";
    return nullptr;
}

// Once, for the record length that a run which goes ahead uses, whatever
// earlier B options said: standard Intel HEX has at most 255 bytes a record.
void warn_about_record_length() {
    if (signed16(settings.record_length) > 255)
        report_problem("warning", "records of more than 255 bytes are not standard Intel HEX");
}

// The options that take a number: the setting it goes into, how it is
// written, the message that reports it and, where not every value can run,
// the check that refuses the others (as record_length_refusal does).
enum class Number { hex, decimal };
struct NumberOption {
    char key;
    uint16_t ConverterSettings::*field;
    Number kind;
    const char *message;
    const char *(*refusal)(uint16_t value);
};
constexpr NumberOption NUMBER_OPTIONS[] = {
    {'L', &ConverterSettings::load_address, Number::hex, "Load address: %x\n", nullptr},
    {'R', &ConverterSettings::start_address, Number::hex, "Start address: %x\n", nullptr},
    {'B', &ConverterSettings::record_length, Number::decimal, "%d Byte records\n",
     record_length_refusal},
    {'S', &ConverterSettings::skip_count, Number::decimal, "Skip %d bytes\n", nullptr},
    {'W', &ConverterSettings::char_delay, Number::decimal, "Delay %d between characters\n",
     nullptr},
    {'M', &ConverterSettings::record_end_delay, Number::decimal, "Delay %d at end of record\n",
     nullptr},
};

} // namespace

void print_banner() {
    console_print("KORVAN binary image to Intel HEX converter\n");
    console_print("Version " KORVAN_VERSION "\n");
}

void print_usage() {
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

namespace {

char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

const NumberOption *number_option(char key) {
    const NumberOption *found =
        std::find_if(std::begin(NUMBER_OPTIONS), std::end(NUMBER_OPTIONS),
                     [key](const NumberOption &option) { return option.key == key; });
    return found != std::end(NUMBER_OPTIONS) ? found : nullptr;
}

// Takes the value word of a number option (nullptr when it is missing);
// returns whether the run may still go ahead.
bool take_number(const NumberOption &option, const char *value) {
    uint16_t *field = &(settings.*option.field);
    const bool parsed =
        value != nullptr && (option.kind == Number::hex ? parse_hex_value(value, field)
                                                        : parse_decimal_value(value, field));
    if (!parsed) {
        console_print(option.kind == Number::hex ? "Bad hex number\n" : "Bad decimal number\n");
        return false;
    }
    console_print(option.message, *field);
    const char *const refusal = option.refusal != nullptr ? option.refusal(*field) : nullptr;
    if (refusal != nullptr) console_print("%s", refusal);
    return refusal == nullptr;
}

} // namespace

namespace {

// --help and --version answer apart from the console: plain lines, with no
// carriage returns, for scripts and pagers.
bool print_plain(const char *text) {
    if (host_write_stdout(text, strlen(text))) return true;
    report_error("standard output");
    return false;
}

} // namespace

bool print_help() {
    return print_plain(
        "Usage: korvan FILE [OPTION [VALUE]]...\n"
        "       korvan --help | --version\n"
        "Converts the binary image FILE to Intel HEX and sends it to the console, a file\n"
        "and the serial device. The first word is always FILE. Each option is chosen by\n"
        "its first letter, in either case, after any number of '-'; an option with a\n"
        "value takes the next word. Values wrap modulo 65536.\n"
        "\n"
        "  L hex      load address of the first data record (default 0000)\n"
        "  R hex      start address carried by the end record (default 0000)\n"
        "  B decimal  data bytes per record, 1 to 1024 (default 32)\n"
        "  S decimal  bytes to skip at the start of the file, 0 to 65535 (default 0)\n"
        "  W decimal  pause before each character but CR, in units of 0.1 ms (default 0)\n"
        "  M decimal  pause before each CR, in units of 0.1 ms (default 0)\n"
        "  F file     send the hex stream to this file (created or emptied)\n"
        "  A          send the hex stream to the serial device, KORVAN_AUX or /dev/ttyS0\n"
        "  X          send the hex stream to the console\n"
        "  Z          ones'- instead of two's-complement checksums\n"
        "  E          keep only the bytes at even positions after the skip\n"
        "  O          keep only the bytes at odd positions after the skip\n"
        "  N          no end record\n"
        "\n"
        "See man korvan for the full description.\n");
}

bool print_version() { return print_plain("korvan " KORVAN_VERSION "\n"); }

OptionsRead read_options(int word_count, char **words) {
    OptionsRead read{.ok = true, .output_name_missing = false};
    for (int i = 1; i < word_count; ++i) {
        const char *word = words[i];
        while (*word == '-') ++word;
        const char key = to_upper(*word);

        // Options with a value use up the next word, whatever it holds.
        const NumberOption *number = number_option(key);
        const char *value = nullptr;
        if (number != nullptr || key == 'F') value = i + 1 < word_count ? words[++i] : nullptr;
        if (number != nullptr) {
            if (!take_number(*number, value)) read.ok = false;
            continue;
        }

        switch (key) {
        case 'F':
            if (value == nullptr) {
                console_print("Missing a filename\n");
                read.output_name_missing = true;
                break;
            }
            settings.output_name = value;
            settings.to_file = true;
            console_print("Sending output to %s\n", settings.output_name);
            break;
        case 'A':
            settings.to_aux = true;
            console_print("Output to AUX\n");
            aux_channel_open();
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
            read.ok = false;
            break;
        }
    }
    if (read.ok) warn_about_record_length();
    return read;
}
