#include "filter.h"

#include "console.h"
#include "expand.h"
#include "output_name.h"
#include "text_file.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr const char *CANNOT_OPEN = "* Cannot Open: %s *\n";

// An argument of blanks and tabs alone, or an empty one, is no word.
bool is_word(const char *argument) {
    for (; *argument != '\0'; ++argument)
        if (*argument != ' ' && *argument != '\t') return true;
    return false;
}

} // namespace

const char *first_word(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (is_word(argv[i])) return argv[i];
    return nullptr;
}

namespace {

bool cannot_open(const char *name, const char *reason) {
    console_print(CANNOT_OPEN, name);
    report_problem(name, reason);
    return false;
}

} // namespace

bool open_copy_files(const char *input_name, const char *output_name, CopyFiles *files) {
    files->input = open_text_file(input_name, "r");
    if (files->input == nullptr) return cannot_open(input_name, std::strerror(errno));
    // Creating the output would empty the input before it is read.
    if (is_same_file(output_name, files->input))
        return cannot_open(output_name, "is the input file");
    files->output = open_text_file(output_name, "w");
    if (files->output == nullptr) return cannot_open(output_name, std::strerror(errno));
    return true;
}

int run_filter(int argc, char **argv) {
    const char *input_name = first_word(argc, argv);
    if (input_name == nullptr) {
        console_write("** Need a filename **\t");
        return 1;
    }
    const char *output_name = make_output_name(input_name);
    CopyFiles files{};
    if (!open_copy_files(input_name, output_name, &files)) return 1;

    switch (copy_text(files.input, files.output, console_write_marks)) {
    case CopyResult::copied: break;
    case CopyResult::read_failed: report_error(input_name); return 1;
    case CopyResult::write_failed: report_error(output_name); return 1;
    }
    close_text_file(files.input);
    if (close_text_file(files.output) != 0) {
        report_error(output_name);
        return 1;
    }
    return 0;
}
