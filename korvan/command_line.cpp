#include "command_line.h"

#include "channels.h"
#include "console.h"
#include "device_names.h"
#include "host_diagnostics.h"
#include "host_standard_streams.h"
#include "letter_case.h"
#include "option_values.h"
#include "settings.h"
#include "stream_plan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// B: a record length must be one the encoder can use; the console message
// that refuses one it cannot, nullptr for one it can. RECORD_LENGTHS says
// on standard error which it can.
constexpr const char *RECORD_LENGTHS = "a record holds 1 to 1024 bytes";
const char *record_length_refusal(uint16_t length) {
    if (signed16(length) > MAX_RECORD_BYTES) return "Byte count must be <1025\n";
    if (signed16(length) < 1) return "Byte count must be >0\n";
    return nullptr;
}

// The options that take a number: the setting it goes into, how it is
// written, the message that reports it and, where not every value can run,
// the check that refuses the others (as record_length_refusal does) with
// the range it allows; and the setting as standard error names it when a
// value wraps.
enum class Number { hex, decimal };
struct NumberOption {
    char key;
    uint16_t ConverterSettings::*field;
    Number kind;
    const char *message;
    const char *(*refusal)(uint16_t value);
    const char *range;
    const char *setting;
};
constexpr NumberOption NUMBER_OPTIONS[] = {
    {'L', &ConverterSettings::load_address, Number::hex, "Load address: %x\n", nullptr, nullptr,
     "the load address"},
    {'R', &ConverterSettings::start_address, Number::hex, "Start address: %x\n", nullptr, nullptr,
     "the start address"},
    {'B', &ConverterSettings::record_length, Number::decimal, "%d Byte records\n",
     record_length_refusal, RECORD_LENGTHS, "the record length"},
    {'S', &ConverterSettings::skip_count, Number::decimal, "Skip %d bytes\n", nullptr, nullptr,
     "the skip"},
    {'W', &ConverterSettings::char_delay, Number::decimal, "Delay %d between characters\n", nullptr,
     nullptr, "the pause between characters"},
    {'M', &ConverterSettings::record_end_delay, Number::decimal, "Delay %d at end of record\n",
     nullptr, nullptr, "the pause at a record's end"},
};

// How standard error points to the summary of the options.
constexpr const char *HELP_POINTER = "korvan --help lists the options";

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

const NumberOption *number_option(char key) {
    const NumberOption *found =
        std::find_if(std::begin(NUMBER_OPTIONS), std::end(NUMBER_OPTIONS),
                     [key](const NumberOption &option) { return option.key == key; });
    return found != std::end(NUMBER_OPTIONS) ? found : nullptr;
}

// Notes the first word refused.
void refuse(OptionsRead &read, Refusal refusal, const char *word, char key, const char *reason) {
    if (read.refusal != Refusal::none) return;
    read.refusal = refusal;
    read.word = word;
    read.key = key;
    read.reason = reason;
}

// Takes the value word of a number option (nullptr when it is missing; the
// option's own word is option_word); notes a refusal in read.
void take_number(const NumberOption &option, const char *option_word, const char *value,
                 OptionsRead &read) {
    uint16_t *field = &(settings.*option.field);
    const bool hex = option.kind == Number::hex;
    if (value == nullptr ||
        !(hex ? parse_hex_value(value, field) : parse_decimal_value(value, field))) {
        console_print(hex ? "Bad hex number\n" : "Bad decimal number\n");
        if (value == nullptr)
            refuse(read, Refusal::missing_value, option_word, option.key,
                   hex ? "it takes a hexadecimal number" : "it takes a decimal number");
        else
            refuse(read, Refusal::bad_value, value, option.key,
                   hex ? "not a hexadecimal number" : "not a decimal number");
        return;
    }
    console_print(option.message, *field);
    const char *const refusal = option.refusal != nullptr ? option.refusal(*field) : nullptr;
    if (refusal == nullptr) return;
    console_print("%s", refusal);
    refuse(read, Refusal::bad_value, value, option.key, option.range);
}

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

namespace {

// One option word as read: the word as typed, the word from its letter on,
// the letter in upper case and the value word it uses up (nullptr when it
// takes none, or takes one and is the last word).
struct OptionWord {
    const char *typed;
    const char *word;
    char key;
    const char *value;
};

// Reads the option word at words[*i] and the value word after it, if it
// takes one, and moves *i to the last word used.
OptionWord take_option_word(int word_count, char **words, int *i) {
    OptionWord option{words[*i], words[*i], '\0', nullptr};
    while (*option.word == '-') ++option.word;
    option.key = to_upper(*option.word);
    // Options with a value use up the next word, whatever it holds.
    if ((number_option(option.key) != nullptr || option.key == 'F') && *i + 1 < word_count)
        option.value = words[++*i];
    return option;
}

} // namespace

const char *last_file_name(int word_count, char **words) {
    const char *name = nullptr;
    for (int i = 1; i < word_count; ++i) {
        const OptionWord option = take_option_word(word_count, words, &i);
        if (option.key == 'F' && option.value != nullptr) name = option.value;
    }
    return name;
}

OptionsRead read_options(int word_count, char **words) {
    OptionsRead read{};
    if (word_count < 1) refuse(read, Refusal::no_input, nullptr, '\0', nullptr);
    for (int i = 1; i < word_count; ++i) {
        const OptionWord option = take_option_word(word_count, words, &i);
        const char *const typed = option.typed;
        const char *const value = option.value;
        const char key = option.key;
        const NumberOption *number = number_option(key);
        if (number != nullptr) {
            take_number(*number, typed, value, read);
            continue;
        }

        switch (key) {
        case 'F':
            if (value == nullptr) {
                console_print("Missing a filename\n");
                read.output_name_missing = true;
                read.missing_name_option = typed;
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
            console_print("Bad option: %s\n", option.word);
            refuse(read, Refusal::bad_option, typed, key, nullptr);
            break;
        }
    }
    return read;
}

namespace {

// What an option without a value does, as the note on a longer word says it.
const char *option_effect(char key) {
    switch (key) {
    case 'A': return " (the stream to the serial device)";
    case 'Z': return " (ones'-complement checksums)";
    case 'X': return " (the stream to the console)";
    case 'E': return " (only the even bytes)";
    case 'O': return " (only the odd bytes)";
    case 'N': return " (no end record)";
    default: return "";
    }
}

bool takes_value(char key) { return number_option(key) != nullptr || key == 'F'; }

// A word of more than its letter after its dashes is read by that letter
// alone: says so once, with the value it took, and for a word that looks
// like a file name how to name an output file. Nothing for a value that is
// missing, which has its own line.
void note_long_word(const OptionWord &option) {
    if (option.word[0] == '\0' || option.word[1] == '\0') return;
    const bool valued = takes_value(option.key);
    if (valued && option.value == nullptr) return;
    const bool file_like = strpbrk(option.typed, "./") != nullptr;
    static char reason[16384];
    snprintf(reason, sizeof reason, "read as the option %c%s%s%s%s%s", option.key,
             valued ? "; its value is the next word, " : option_effect(option.key),
             valued ? option.value : "", file_like ? "; F " : "", file_like ? option.typed : "",
             file_like ? " names an output file" : "");
    report_problem(option.typed, reason);
}

// A value that its digits spell past 65535 (FFFF) is kept modulo 65536, and
// a pause kept from 32768 on is read as below 0, which is no pause: says
// which value the run keeps, one line for the word.
void note_value(const NumberOption &number, const char *typed, const char *value) {
    const bool hex = number.kind == Number::hex;
    uint16_t kept = 0;
    if (!(hex ? parse_hex_value(value, &kept) : parse_decimal_value(value, &kept))) return;
    const bool wraps = hex ? hex_value_wraps(value) : decimal_value_wraps(value);
    const bool pause = number.key == 'W' || number.key == 'M';
    const bool no_pause = pause && signed16(kept) < 0;
    if (!wraps && !no_pause) return;
    static char what[16384];
    snprintf(what, sizeof what, "%s %s", typed, value);
    char reason[256];
    char kept_as[64] = "";
    if (wraps) snprintf(kept_as, sizeof kept_as, "past 65535, kept as %u and ", unsigned{kept});
    if (no_pause)
        snprintf(reason, sizeof reason,
                 "%sread as %d: no pause is taken; the largest pause is 32767 (3.2767 s)", kept_as,
                 int{signed16(kept)});
    else if (hex)
        snprintf(reason, sizeof reason, "past FFFF; %s is %04X (addresses have 16 bits)",
                 number.setting, unsigned{kept});
    else
        snprintf(reason, sizeof reason, "past 65535; %s is %u (values have 16 bits)",
                 number.setting, unsigned{kept});
    report_problem(what, reason);
}

// Whether the option word was refused by itself: no option letter, or a
// number option with no word after it.
bool refused_word(const OptionWord &option) {
    if (number_option(option.key) != nullptr) return option.value == nullptr;
    return option.key == '\0' || strchr("FAZXEON", option.key) == nullptr;
}

} // namespace

void report_option_notes(int word_count, char **words) {
    for (int i = 1; i < word_count; ++i) {
        const OptionWord option = take_option_word(word_count, words, &i);
        note_long_word(option);
        const NumberOption *number = number_option(option.key);
        if (number != nullptr && option.value != nullptr)
            note_value(*number, option.typed, option.value);
    }
}

void report_device_after_a(int word_count, char **words) {
    char previous = '\0';
    for (int i = 1; i < word_count; ++i) {
        const OptionWord option = take_option_word(word_count, words, &i);
        const char *const device =
            option.typed[0] == '/' ? option.typed : device_path(option.typed);
        if (previous == 'A' && device != nullptr && refused_word(option)) {
            static char reason[16384];
            snprintf(reason, sizeof reason,
                     "A takes no value; the device is named by KORVAN_AUX=%s korvan %s A", device,
                     words[0]);
            report_problem(option.typed, reason);
        }
        previous = option.key;
    }
}

void report_refusal(const OptionsRead &read) {
    if (read.refusal == Refusal::none || console_shares_stderr()) return;
    // The words are held whole; report_problem cuts a line that is too long.
    static char what[8192];
    char reason[128];
    const char *why = read.reason;
    switch (read.refusal) {
    case Refusal::no_input:
        snprintf(what, sizeof what, "no input file");
        why = "the first word names the file to convert";
        break;
    case Refusal::bad_option:
        snprintf(what, sizeof what, "bad option '%s'", read.word);
        // Only a letter that can be shown is named: after the dashes there
        // may be nothing, a blank or the first byte of a longer character.
        snprintf(reason, sizeof reason, "%c is not an option letter", read.key);
        why = read.key > ' ' && read.key <= '~' ? reason : "no option letter";
        break;
    case Refusal::bad_value:
        snprintf(what, sizeof what, "bad value '%s' for %c", read.word, read.key);
        break;
    case Refusal::missing_value:
        snprintf(what, sizeof what, "missing value after '%s'", read.word);
        break;
    case Refusal::none: break;
    }
    char because[256];
    snprintf(because, sizeof because, "%s (%s)", why, HELP_POINTER);
    report_problem(what, because);
}

void report_missing_file_name(const OptionsRead &read) {
    if (!read.output_name_missing || console_shares_stderr()) return;
    static char what[8192];
    snprintf(what, sizeof what, "missing value after '%s'", read.missing_name_option);
    char because[256];
    snprintf(because, sizeof because, "it takes a file name; the run goes on %s (%s)",
             settings.to_file ? "with the file named before" : "without a file", HELP_POINTER);
    report_problem(what, because);
}

void report_input_error(const char *name, int reason) {
    if (reason != ENOENT || name[0] != '-') {
        report_problem(name, strerror(reason));
        return;
    }
    char because[256];
    snprintf(because, sizeof because, "%s (the first word is always the input file; %s)",
             strerror(reason), HELP_POINTER);
    report_problem(name, because);
}
