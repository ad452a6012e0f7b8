// One run of the converter from its command line to its exit status: the
// options read, the input and the channels opened, the stream converted,
// everything closed.
#pragma once

// Runs the converter on the words that follow the program's name and returns
// the exit status: 0 when the conversion ran and every channel, the console
// included, took the whole stream; 1 in every other case.
int run_conversion(int word_count, char **words);
