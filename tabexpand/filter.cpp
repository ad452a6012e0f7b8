// The run of the filter: the command line's first word, the files opened,
// the copy, and every message and note of the run.
#include "filter.h"

#include "console.h"
#include "diagnostics.h"
#include "expand.h"
#include "output_name.h"
#include "text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr const char *CANNOT_OPEN = "* Cannot Open: %s *\n";

// How standard error points to the program's summary.
constexpr const char *HELP_POINTER = "tabexpand --help shows the usage";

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

// Bytes of the ignored words that their diagnostic lists: whole words while
// they fit, then "...".
constexpr size_t IGNORED_LIST_LENGTH = 200;

// Says once on standard error which words after the file name are passed over.
void report_ignored_words(int argc, char **argv, const char *input_name) {
    static char list[IGNORED_LIST_LENGTH + sizeof " ..."];
    size_t length = 0;
    int i = 1;
    while (argv[i] != input_name) ++i;
    for (++i; i < argc; ++i) {
        if (!is_word(argv[i])) continue;
        size_t size = std::strlen(argv[i]);
        bool fits = length + (length > 0 ? 1 : 0) + size <= IGNORED_LIST_LENGTH;
        if (length > 0) list[length++] = ' ';
        if (!fits) {
            // A first word too long is shown by its start; a later one ends the list.
            if (length == 0) {
                length = text_prefix(argv[i], size, IGNORED_LIST_LENGTH);
                std::memcpy(list, argv[i], length);
            }
            std::memcpy(list + length, "...", 3);
            length += 3;
            break;
        }
        std::memcpy(list + length, argv[i], size);
        length += size;
    }
    if (length == 0) return;
    list[length] = '\0';
    report_problem("only the first file is converted; ignored", list);
}

// Standard output or standard error that is the input would write the marks
// and the messages into what is read, and so into the copy; one that is the
// output file would have them and the copy overwrite each other. Such a run
// is refused before anything is written: the one line that says so goes to
// the other stream, and nowhere when both are that file.
bool standard_streams_clear_of(const char *role, const char *name) {
    const bool out = standard_stream_is_file(StandardStream::output, name);
    const bool err = standard_stream_is_file(StandardStream::error, name);
    if (!out && !err) return true;
    if (out != err) {
        static char reason[DIAGNOSTIC_LENGTH];
        snprintf(reason, sizeof reason, "is the %s file %s", role, name);
        if (err) diagnostics_to_standard_output();
        report_problem(out ? "standard output" : "standard error", reason);
    }
    return false;
}

bool cannot_open(const char *name, const char *reason) {
    console_print(CANNOT_OPEN, name);
    report_problem(name, reason);
    return false;
}

// The input cannot be opened, errno saying why. A name that begins with '-'
// and is not there was likely meant as an option, which the program has not.
bool input_cannot_open(const char *name) {
    const int reason = errno;
    if (reason != ENOENT || name[0] != '-') return cannot_open(name, std::strerror(reason));
    static char because[256];
    snprintf(because, sizeof because, "%s (the first word is always the input file; %s)",
             std::strerror(reason), HELP_POINTER);
    return cannot_open(name, because);
}

// Says once when the input's name is taken as a device although a file or
// folder of that name lies in the current folder.
void report_hidden_file(const char *name) {
    const char *hidden = nullptr;
    const char *device = device_hiding(name, &hidden);
    if (device == nullptr) return;
    static char note[DIAGNOSTIC_LENGTH];
    snprintf(note, sizeof note, "%s is %s (./%s names the %s)", name, device, name, hidden);
    report_line(note);
}

// Bytes of a name that the note of a surprising output name shows: longer
// names are cut there, "..." marking the cut, so that the note fits a line.
constexpr size_t NOTE_NAME_LENGTH = 4000;
constexpr std::string_view CUT = "...";
constexpr std::string_view COPIED_TO = " is copied to ";
constexpr std::string_view NAME_ENDS = " (the name ends at its first '.')";
// The longest note, its terminator included: two names cut, and the words.
constexpr size_t NOTE_LENGTH =
    2 * (NOTE_NAME_LENGTH + CUT.size()) + COPIED_TO.size() + NAME_ENDS.size() + 1;
static_assert(NOTE_LENGTH + DIAGNOSTIC_PREFIX.size() + 1 <= DIAGNOSTIC_LENGTH,
              "a note fits a diagnostic line whole");

// Says once on standard error where the copy goes when the name's cut at its
// first '.' is surprising (output_name_surprises).
void report_surprising_name(const char *input_name, const char *output_name) {
    if (!output_name_surprises(input_name)) return;
    static char note[NOTE_LENGTH];
    char *end = note;
    auto add_name = [&end](const char *name) {
        const size_t size = std::strlen(name);
        const size_t shown = text_prefix(name, size, NOTE_NAME_LENGTH);
        end = std::copy_n(name, shown, end);
        if (shown < size) end = std::copy(CUT.begin(), CUT.end(), end);
    };
    add_name(input_name);
    end = std::copy(COPIED_TO.begin(), COPIED_TO.end(), end);
    add_name(output_name);
    end = std::copy(NAME_ENDS.begin(), NAME_ENDS.end(), end);
    *end = '\0';
    report_line(note);
}

// After a read that failed part way, errno saying why: says the read's
// failure, then keeps the text read before it (the output's last write and
// its close) and says a failure of those second, in the order the copy met
// them. Returns the exit status, 1.
int keep_text_read_before_failure(const char *input_name, const char *output_name,
                                  TextFile *output) {
    report_error(input_name);
    if (close_text_file(output) != 0) report_error(output_name);
    return 1;
}

// A 0x1A that starts a piece ends the copy, as text files have it. Says
// once, after the marks, where the copy ended when the input goes on after
// it, and how many bytes were left out when the input's size is known. A
// 0x1A that is the file's last byte leaves nothing out and is not said. Of
// an input whose size is not known (a pipe, CON:) only what was read with
// the 0x1A shows that more follows; nothing more is read to find out.
void report_end_of_text(const char *input_name, TextFile *input, const EndOfText &end) {
    if (end.at < 0) return;
    const long long size = input_file_size(input);
    const long long left_out = size >= 0 ? size - end.at - 1 : end.read_after;
    if (left_out <= 0) return;
    static char reason[256];
    if (size < 0)
        snprintf(reason, sizeof reason,
                 "the copy ends at the Ctrl-Z (0x1A) at byte %lld; the input after it is not "
                 "copied",
                 end.at + 1);
    else
        snprintf(reason, sizeof reason,
                 "the copy ends at the Ctrl-Z (0x1A) at byte %lld; %lld %s after it %s not "
                 "copied",
                 end.at + 1, left_out, left_out == 1 ? "byte" : "bytes",
                 left_out == 1 ? "is" : "are");
    console_end_line();
    report_problem(input_name, reason);
}

} // namespace

bool open_copy_files(const char *input_name, const char *output_name, CopyFiles *files) {
    report_hidden_file(input_name);
    // Marks held back for their tenth of a second show before a wait for
    // typed input.
    before_terminal_read(console_show_pending);
    files->input = open_text_file(input_name, "r");
    if (files->input == nullptr) return input_cannot_open(input_name);
    // Creating the output would empty the input before it is read.
    if (is_same_file(output_name, files->input))
        return cannot_open(output_name, "is the input file");
    files->output = open_text_file(output_name, "w", files->input);
    if (files->output == nullptr) return cannot_open(output_name, std::strerror(errno));
    return true;
}

int run_filter(int argc, char **argv) {
    // A line on standard error that reaches the console's place comes after
    // the text the console shows before it.
    before_each_diagnostic(console_show_before_diagnostic);
    const char *input_name = first_word(argc, argv);
    if (input_name == nullptr) {
        console_write("** Need a filename **\t");
        // Where standard error does not show the console text, it says why.
        if (!console_shares_stderr()) {
            static char because[128];
            snprintf(because, sizeof because, "the first word names the file to copy (%s)",
                     HELP_POINTER);
            report_problem("no input file", because);
        }
        return 1;
    }
    const char *output_name = make_output_name(input_name);
    if (!standard_streams_clear_of("input", input_name) ||
        !standard_streams_clear_of("output", output_name))
        return 1;
    report_ignored_words(argc, argv, input_name);
    CopyFiles files{};
    if (!open_copy_files(input_name, output_name, &files)) return 1;
    report_surprising_name(input_name, output_name);

    EndOfText end_of_text;
    switch (copy_text(files.input, files.output, console_write_marks, &end_of_text)) {
    case CopyResult::copied: report_end_of_text(input_name, files.input, end_of_text); break;
    case CopyResult::read_failed:
        return keep_text_read_before_failure(input_name, output_name, files.output);
    case CopyResult::write_failed: report_error(output_name); return 1;
    }
    close_text_file(files.input);
    if (close_text_file(files.output) != 0) {
        report_error(output_name);
        return 1;
    }
    return 0;
}
