// The converter's command line: the option words read into the settings,
// and the texts that the run prints about them.
#pragma once

// The two lines that every run prints first.
void print_banner();

// The usage text, printed when the command line cannot run.
void print_usage();

// What the option words made of the run.
struct OptionsRead {
    bool ok;                  // the run may go ahead
    bool output_name_missing; // an F without a name: the run goes on without the file
                              // channel, but it is not the run that was asked for
};

// Reads the option words that follow the input name (words[1] on) into the
// settings, printing each message. When the run may go ahead, a record
// length that standard Intel HEX does not have is warned about once.
OptionsRead read_options(int word_count, char **words);

// The answers to --help (a summary of the options and a pointer to the
// manual page) and to --version ("korvan 1.0.0"): plain lines, ended by LF
// alone, written straight to standard output, not through the console.
// False, said on standard error, when standard output refuses them.
bool print_help();
bool print_version();
