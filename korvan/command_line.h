// The converter's command line: the option words read into the settings,
// and the texts that the run prints about them.
#pragma once

// The two lines that every run prints first.
void print_banner();

// The usage text, printed when the command line cannot run.
void print_usage();

// Reads the option words that follow the input name (words[1] on) into the
// settings, printing each message; returns whether the run may go ahead.
bool read_options(int word_count, char **words);

// Whether the last read_options met an F without a name: the run goes on
// without the file channel, but it is not the run that was asked for.
bool output_name_missing();

// The answers to --help (the banner, the usage text and a pointer to the
// manual page) and to --version ("korvan 1.0.0"), printed on the console.
void print_help();
void print_version();
