// tabexpand: copies a text file to <name>.tab with tabs expanded to 4-column
// stops and CR LF line ends.
#include "console.h"
#include "filter.h"
#include "process_ends.h"

#include <cstring>

namespace {

constexpr const char *HELP = "Usage: tabexpand FILE\n"
                             "Copies FILE to <name>.tab, tabs expanded to 4-column stops, CR LF "
                             "line ends.\n"
                             "See man tabexpand for the output name, the devices and the exit "
                             "status.\n";
constexpr const char *VERSION = "tabexpand " TABEXPAND_VERSION "\n";

// The answer to --help or --version as the exact first word, or null for any
// other first word, which is the file to copy. The answers are plain lines,
// not console text: their line ends stay LF.
const char *answer(int argc, char **argv) {
    const char *word = first_word(argc, argv);
    if (word == nullptr) return nullptr;
    if (std::strcmp(word, "--help") == 0) return HELP;
    if (std::strcmp(word, "--version") == 0) return VERSION;
    return nullptr;
}

} // namespace

int main(int argc, char **argv) {
    prepare_standard_streams();
    check_start_memory();
    if (const char *text = answer(argc, argv)) {
        console_write_plain(text);
        end_program(0);
    }
    end_program(run_filter(argc, argv));
}
