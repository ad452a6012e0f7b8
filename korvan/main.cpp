#include "command_line.h"
#include "console.h"
#include "host/standard_streams.h"
#include "run.h"

#include <cstring>

namespace {

// --help or --version as the exact first word: the answer on the console,
// and status 0 once it is written.
int answer(void (*print)()) {
    if (!host_start()) return 1;
    console_begin();
    print();
    console_flush();
    return console_ok() ? 0 : 1;
}

} // namespace

// Any other first word, "-h" and "-V" included, is the input file.
int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) return answer(print_help);
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) return answer(print_version);
    return run_conversion(argc - 1, argv + 1);
}
