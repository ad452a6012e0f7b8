#include "run.h"

#include "channels.h"
#include "command_line.h"
#include "console.h"
#include "device_names.h"
#include "encoder.h"
#include "host_diagnostics.h"
#include "host_files.h"
#include "host_standard_streams.h"
#include "input.h"
#include "pacing.h"
#include "progress.h"
#include "settings.h"
#include "stream_plan.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Closes the serial device, writes out the console and returns the exit
// status: 0 only when the run did all that was asked (complete) and the
// serial device and the console, too, took everything sent to them.
int finish_run(bool complete) {
    if (!aux_channel_close()) complete = false;
    console_end();
    return complete && console_ok() ? 0 : 1;
}

// Says once, for a name the user typed, when it is taken as a DOS device
// although a file or folder of that name lies in the current folder.
void say_hidden_file(const char *name) {
    static char note[8192];
    if (device_hides_file(name, note, sizeof note)) report_problem(note, nullptr);
}

// Opens the output file; false, reported, when it cannot be used.
bool open_output_file() {
    say_hidden_file(settings.output_name);
    int reason = 0;
    const FileOpen opened = file_channel_open(&reason);
    if (opened == FileOpen::opened) return true;
    report_problem(settings.output_name,
                   opened == FileOpen::is_input ? "is the input file" : strerror(reason));
    console_print("\nCan't create %s", settings.output_name);
    return false;
}

// Opens the progress line for a paced run, where no channel writes to the
// terminal it would be drawn on; the plan is made before the encoder counts
// the skip down.
void begin_progress() {
    if (!stream_paced() || channels_reach_stderr_terminal()) return;
    const long long size = input_size();
    const StreamPlan plan = plan_stream(size, settings);
    const bool sending = settings.to_console || settings.to_file || settings.to_aux;
    progress_begin(size >= 0 ? &plan : nullptr, sending);
}

// Chooses, before anything is written, where the stream and the console go.
// When F names standard output, the stream goes there alone and the console
// to standard error; when it names standard error, the stream goes there and
// korvan's diagnostics join the console on standard output.
void place_console(int named) {
    if (named == STDERR_FILENO) {
        settings.file_standard_stream = host_stderr_set_aside();
        if (settings.file_standard_stream < 0) settings.file_standard_stream = 0;
    } else {
        settings.file_standard_stream = named;
    }
    const bool stream_on_stdout = settings.file_standard_stream == STDOUT_FILENO;
    console_begin(stream_on_stdout ? STDERR_FILENO : STDOUT_FILENO,
                  settings.file_standard_stream != 0);
}

// Whether standard output and standard error are clear of the input: else
// they would write into what is read (a file or block device opened with
// 1<>, 2<> or >>, or the pipe or FIFO read, which would never end while
// korvan holds a writing end of it). When one is the input, the run is
// refused before anything is written. Standard output's line goes to
// standard error; standard error's goes to standard output, unless that is
// the input too or takes the stream (named: the standard stream that F
// names, if any). When both are the input nothing is said.
bool outputs_clear_of_input(const char *input, int named) {
    const char *const path = path_of(input);
    const bool out = host_name_is_file_of(path, STDOUT_FILENO, ONE_WAY_FILES);
    const bool err = host_name_is_file_of(path, STDERR_FILENO, ONE_WAY_FILES);
    if (!out && !err) return true;
    static char reason[8192];
    snprintf(reason, sizeof reason, "is the input file %s", input);
    if (!err)
        report_problem("standard output", reason);
    else if (!out && named != STDOUT_FILENO)
        report_problem_on_stdout("standard error", reason);
    return false;
}

// Says what the summary does not: a skip that left nothing to convert, a
// total that the summary's 16 signed bits cannot show, and, for a run that
// asked for no channel while standard output is a file, that the file holds
// no records (an F without a name has its own line). A pipe or a terminal
// gets no such note: a run for the checksum alone is quiet in a pipeline.
void report_stream_end(const StreamEnd &end, uint16_t skip, bool name_missing) {
    char what[128];
    if (end.skip_left_nothing) {
        snprintf(what, sizeof what, "S %u", unsigned{skip});
        report_problem(what, "the skip left nothing to convert");
    }
    if (end.data_bytes > 32767) {
        snprintf(what, sizeof what, "%lld data bytes in all; the summary counts them modulo 65536",
                 end.data_bytes);
        report_problem(what, nullptr);
    }
    const bool no_channel =
        !settings.to_console && !settings.to_file && !settings.to_aux && !name_missing;
    if (no_channel && host_is_regular_file(console_descriptor()))
        report_problem("standard output",
                       "only the summary was written, no records (X adds them to the console, "
                       "F FILE writes them to FILE, F /dev/stdout sends them alone to standard "
                       "output)");
}

} // namespace

int run_conversion(int word_count, char **words) {
    if (!host_start()) return 1;
    reset_settings();
    const char *const file_name = last_file_name(word_count, words);
    const int named = file_name != nullptr ? host_standard_stream_named(path_of(file_name)) : 0;
    if (word_count > 0 && !outputs_clear_of_input(words[0], named)) return 1;
    place_console(named);

    print_banner();
    if (word_count > 0) settings.input_name = words[0];
    const OptionsRead options = read_options(word_count, words);
    if (options.refusal != Refusal::none) {
        print_usage();
        const int status = finish_run(false);
        report_refusal(options);
        report_device_after_a(word_count, words);
        return status;
    }
    report_option_notes(word_count, words);
    report_missing_file_name(options);
    // A paced send or a run with the device may be ended part way: every
    // console line goes out as it ends, so that none made is lost.
    if (stream_paced() || settings.to_aux) console_write_each_line();

    say_hidden_file(settings.input_name);
    int reason = 0;
    if (!input_open(settings.input_name, &reason)) {
        report_input_error(settings.input_name, reason);
        console_print("\nCan't find %s", settings.input_name);
        return finish_run(false);
    }
    if (settings.to_file && !open_output_file()) {
        input_close();
        return finish_run(false);
    }
    if (settings.to_file && strcmp(settings.output_name, "-") == 0)
        report_problem("note", "the stream goes to a file named '-' (F /dev/stdout sends it to "
                               "standard output)");
    if (settings.to_aux) aux_channel_start();
    if (channels_none_open()) {
        // The reasons are said; nothing would take the stream.
        input_close();
        return finish_run(false);
    }

    channels_begin();
    begin_progress();
    const uint16_t skip = settings.skip_count;
    const StreamEnd end = convert_stream();
    input_close();
    if (end.summarised) report_stream_end(end, skip, options.output_name_missing);
    bool complete = !input_failed() && !options.output_name_missing;
    if (settings.to_file && !file_channel_close()) complete = false;
    return finish_run(complete);
}
