// The tab filter's run: copy a text file to its ".tab" name, tabs expanded.
#pragma once

struct TextFile;

// The input and output of a copy, both open.
struct CopyFiles {
    TextFile *input;
    TextFile *output;
};

// The first word of the command line (argv[1] on), taken whole: the first
// argument that is not empty or made only of blanks and tabs; null when there
// is none.
const char *first_word(int argc, char **argv);

// Opens input_name for reading and output_name, which must not be the input
// file, for writing. A failure shows "* Cannot Open: %s *" with the name, puts
// the reason on standard error, leaves no output created and returns false.
// An input read from a terminal shows what the console holds before each read.
bool open_copy_files(const char *input_name, const char *output_name, CopyFiles *files);

// Copies the file named by the first word of the command line to its output
// name, a progress mark "* " on the console for every piece and one at the
// end. Returns the exit status: 0 after a completed copy, 1 after a failure,
// which is reported.
int run_filter(int argc, char **argv);
