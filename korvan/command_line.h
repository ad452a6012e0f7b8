// The converter's command line: the option words read into the settings,
// and the texts that the run prints about them.
#pragma once

// The two lines that every run prints first.
void print_banner();

// The usage text, printed when the command line cannot run.
void print_usage();

// Why a command line cannot run.
enum class Refusal {
    none,          // it can
    no_input,      // no word at all
    bad_option,    // a word that is no option
    bad_value,     // a value word refused, by its form or its range
    missing_value, // an option that takes a number is the last word
};

// What the option words made of the run: whether it may go ahead, and if
// not, the first word refused and why.
struct OptionsRead {
    Refusal refusal;                 // Refusal::none: the run may go ahead
    const char *word;                // the word refused, as typed (for a missing value, the option)
    char key;                        // the letter of the option it was read as
    const char *reason;              // for a value, why it was refused
    bool output_name_missing;        // an F without a name: the run goes on without the file
                                     // channel, but it is not the run that was asked for
    const char *missing_name_option; // that F, as typed
};

// The name that the last F with a name gives, as read_options will take it;
// nullptr when there is none. For the run to choose its console's place
// before it prints the banner.
const char *last_file_name(int word_count, char **words);

// Reads the option words that follow the input name (words[1] on) into the
// settings, printing each message.
OptionsRead read_options(int word_count, char **words);

// For a run that goes ahead, says on standard error, once for each word and
// in their order, what the console's messages do not: a word longer than
// its option letter (after its dashes) and how it was read, and a value
// that wrapped modulo 65536 or that, for a pause, is no pause.
void report_option_notes(int word_count, char **words);

// Says on standard error, whatever standard output is, for a refused word
// right after A that names a device (a path, or a DOS device name), that A
// takes no value and how the device is named.
void report_device_after_a(int word_count, char **words);

// Says on standard error, in one line, why the command line cannot run and
// how to get help, for a run whose console text does not show on standard
// error already (standard output redirected); nothing when both reach one
// terminal, file or pipe.
void report_refusal(const OptionsRead &read);

// Says on standard error, in one line, that an F had no name, for a run
// that goes ahead and whose console text does not show on standard error
// already.
void report_missing_file_name(const OptionsRead &read);

// Says why the input cannot be opened: reason is the errno of the failed
// open. A name that is not found and begins with '-' was most likely meant
// as an option: the line says that the first word is always the input.
void report_input_error(const char *name, int reason);

// The answers to --help (a summary of the options and a pointer to the
// manual page) and to --version ("korvan 1.0.0"): plain lines, ended by LF
// alone, written straight to standard output, not through the console.
// False, said on standard error, when standard output refuses them.
bool print_help();
bool print_version();
