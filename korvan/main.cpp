// The program's entry: --help and --version answered as the first word,
// every other command line handed to run_conversion.
#include "command_line.h"
#include "host_standard_streams.h"
#include "run.h"

#include <cstring>

namespace {

// --help or --version as the exact first word: the answer on standard
// output, and status 0 once it is written.
int answer(bool (*print)()) { return host_start() && print() ? 0 : 1; }

} // namespace

// Any other first word, "-h" and "-V" included, is the input file.
int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) return answer(print_help);
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) return answer(print_version);
    return run_conversion(argc - 1, argv + 1);
}
