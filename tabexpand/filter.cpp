#include "filter.h"

#include "console.h"
#include "expand.h"
#include "output_name.h"
#include "text_file.h"

namespace {

constexpr const char *CANNOT_OPEN = "* Cannot Open: %s *\n";

// An argument of blanks and tabs alone, or an empty one, is no word.
bool is_word(const char *argument) {
    for (; *argument != '\0'; ++argument)
        if (*argument != ' ' && *argument != '\t') return true;
    return false;
}

// The first word of the command line, taken whole, or null when there is none.
const char *first_word(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (is_word(argv[i])) return argv[i];
    return nullptr;
}

[[noreturn]] void fail_transfer(const char *name) {
    report_error(name);
    end_program(1);
}

} // namespace

int run_filter(int argc, char **argv) {
    static char line_buffer[LINE_BUFFER_SIZE];
    static char expand_buffer[EXPAND_BUFFER_SIZE];

    const char *input_name = first_word(argc, argv);
    if (input_name == nullptr) {
        console_write("** Need a filename **\t");
        end_program(1);
    }
    const char *output_name = make_output_name(input_name);

    TextFile *input = open_text_file(input_name, "r");
    if (input == nullptr) {
        console_print(CANNOT_OPEN, input_name);
        end_program(1);
    }
    // Creating the output would empty the input before it is read.
    if (is_same_file(output_name, input)) {
        console_print(CANNOT_OPEN, output_name);
        report_problem(output_name, "is the input file");
        end_program(1);
    }
    TextFile *output = open_text_file(output_name, "w");
    if (output == nullptr) {
        console_print(CANNOT_OPEN, output_name);
        end_program(1);
    }

    // The read that finds no more input still makes a pass: it writes nothing
    // and prints the last mark.
    const char *piece;
    do {
        int length = 0;
        piece = read_line(line_buffer, LINE_CAPACITY, input, &length);
        if (text_file_error(input) != 0) fail_transfer(input_name);
        int expanded = expand_piece(line_buffer, length, expand_buffer);
        if (write_text(expand_buffer, expanded, output) != 0) fail_transfer(output_name);
        console_write("* ");
    } while (piece != nullptr);

    close_text_file(input);
    if (close_text_file(output) != 0) fail_transfer(output_name);
    return 0;
}
