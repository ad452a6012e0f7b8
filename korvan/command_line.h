// The converter's command line and run sequence.
#pragma once

// Runs the converter on the words that follow the program's name and returns
// the exit status: 0 when the conversion ran and every channel, the console
// included, took the whole stream; 1 in every other case.
int korvan_main(int word_count, char **words);

// Reads the option words that follow the input name (words[1] on) into the
// settings, printing each message; returns whether the run may go ahead.
bool read_options(int word_count, char **words);
