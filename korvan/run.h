// One run of the converter from its command line to its exit status: the
// options read, the input and the channels opened, the stream converted,
// everything closed.
#pragma once

// How the encoder hands the record lines to the channels.
enum class LineHandover {
    chosen,     // as the channels choose for the run: whole lines where they can take them
    characters, // one character at a time through emit_char in every run
};

// Runs the converter on the words that follow the program's name and returns
// the exit status: 0 when the conversion ran and every channel, the console
// included, took the whole stream; 1 in every other case. Tests give
// LineHandover::characters to compare the two ways lines are handed over on
// the same run; the program leaves the choice to the channels.
int run_conversion(int word_count, char **words, LineHandover handover = LineHandover::chosen);
