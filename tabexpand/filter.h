// The tab filter's run: copy a text file to its ".tab" name, tabs expanded.
#pragma once

#include "expand.h"

// read_line is given one byte less than the line buffer holds.
constexpr int LINE_BUFFER_SIZE = 256;
constexpr int LINE_CAPACITY = LINE_BUFFER_SIZE - 1;

// An expanded piece is never cut short: every byte of the longest piece may be
// a tab worth TAB_WIDTH spaces.
constexpr int EXPAND_BUFFER_SIZE = TAB_WIDTH * (LINE_CAPACITY - 1) + 1;

// Copies the file named by the first word of the command line to its output
// name, a progress mark "* " on the console for every piece and one at the
// end. Failures are reported and end the program with status 1; the result of
// a completed copy is 0.
int run_filter(int argc, char **argv);
