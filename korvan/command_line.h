// The converter's command line and run sequence.
#pragma once

// Runs the converter on the words that follow the program's name and returns
// the exit status: 0 when the conversion ran and every channel, the console
// included, took the whole stream; 1 in every other case.
int korvan_main(int word_count, char **words);

// Reads the option words that follow the input name (words[1] on) into the
// settings, printing each message; returns whether the run may go ahead.
bool read_options(int word_count, char **words);

// The answers to --help (the banner, the usage text and a pointer to the
// manual page) and to --version ("korvan 1.0.0"), printed on the console.
void print_help();
void print_version();
