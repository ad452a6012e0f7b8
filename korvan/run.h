// One run of the converter from its command line to its exit status: the
// options read, the input and the channels opened, the stream converted,
// everything closed.
#pragma once

#include "line_handover.h"

// Runs the converter on the words that follow the program's name and returns
// the exit status: 0 when the conversion ran and every channel, the console
// included, took the whole stream; 1 in every other case. Tests give
// LineHandover::characters to compare the two ways lines are handed over on
// the same run; the program lets whole lines through where the run allows.
int run_conversion(int word_count, char **words, LineHandover handover = LineHandover::whole_lines);
