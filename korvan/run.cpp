#include "run.h"

#include "channels.h"
#include "command_line.h"
#include "console.h"
#include "encoder.h"
#include "host_diagnostics.h"
#include "host_files.h"
#include "host_standard_streams.h"
#include "input.h"
#include "pacing.h"
#include "progress.h"
#include "settings.h"
#include "stream_plan.h"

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
    if (host_device_hides_file(name, note, sizeof note)) report_problem(note, nullptr);
}

// Opens the output file; false, reported, when it cannot be used.
bool open_output_file() {
    say_hidden_file(settings.output_name);
    const FileOpen opened = file_channel_open();
    if (opened == FileOpen::opened) return true;
    if (opened == FileOpen::is_input)
        report_problem(settings.output_name, "is the input file");
    else
        report_error(settings.output_name);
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

} // namespace

int run_conversion(int word_count, char **words, LineHandover handover) {
    if (!host_start()) return 1;
    reset_settings();
    console_begin();

    print_banner();
    if (word_count > 0) settings.input_name = words[0];
    const OptionsRead options = read_options(word_count, words);
    if (options.refusal != Refusal::none) {
        print_usage();
        const int status = finish_run(false);
        report_refusal(options);
        return status;
    }

    say_hidden_file(settings.input_name);
    if (!input_open(settings.input_name)) {
        report_input_error(settings.input_name);
        console_print("\nCan't find %s", settings.input_name);
        return finish_run(false);
    }
    if (settings.to_file && !open_output_file()) {
        input_close();
        return finish_run(false);
    }
    if (settings.to_aux) aux_channel_start();
    if (channels_none_open()) {
        // The reasons are said; nothing would take the stream.
        input_close();
        return finish_run(false);
    }

    channels_begin(handover);
    begin_progress();
    convert_stream();
    input_close();
    bool complete = !input_failed() && !options.output_name_missing;
    if (settings.to_file && !file_channel_close()) complete = false;
    return finish_run(complete);
}
