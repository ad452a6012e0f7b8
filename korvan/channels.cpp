#include "channels.h"

#include "console.h"
#include "device_names.h"
#include "host_clock.h"
#include "host_diagnostics.h"
#include "host_ending_signals.h"
#include "host_files.h"
#include "host_terminals.h"
#include "input.h"
#include "pacing.h"
#include "progress.h"
#include "settings.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

OutputChannels channels;

// The pause for a character falls between its channels: the console and
// the output file take the character first, then the pause is waited, then
// the serial device gets the character, so that on the serial line every
// character is preceded by its own pause. Defined here, beside
// channels_put_line, whose loop over a record line it is inlined into.
void emit_char(uint16_t c) {
    uint8_t byte = static_cast<uint8_t>(c);
    if (settings.to_console) console_put(byte);
    if (settings.to_file) {
        if (channels.file_in_blocks) {
            block_output_append(&channels.file_out, &byte, 1);
            if (byte == '\n' && channels.file_line_blocks) block_output_flush(&channels.file_out);
        } else {
            channel_put(&channels.file, &byte, 1);
        }
    }
    const int count = pause_before(byte);
    // A stream that nothing takes any more is not paced.
    if (count > 0 && channels_stream_cut()) return;
    if (progress_shown)
        progress_pause(count);
    else if (count > 0)
        host_pause(count);
    if (settings.to_aux) channel_put(&channels.aux, &byte, 1);
}

namespace {

// Checks the channel's freshly opened handle and prepares it. The input file
// itself (a regular file, a pipe or a FIFO) is refused, closed and left
// untouched; a regular file is emptied. A terminal other than the user's own
// is set raw for the run, unless the other channel reaches the same terminal
// and has seen to it already: its settings are saved once, from before the
// run. A terminal whose settings cannot be read or set is reported and used
// as it is. A standard stream is used as the shell gave it: at its own
// offset, nothing emptied.
FileOpen channel_prepare(OutputChannel *channel, const OutputChannel &other, bool standard) {
    const int handle = channel->handle;
    channel->handle = -1;
    channel->failed = true;
    if (host_same_file(handle, input_handle(), ONE_WAY_FILES)) {
        host_close(handle);
        return FileOpen::is_input;
    }
    if (!standard && !host_empty_file(handle)) {
        const int reason = errno;
        host_close(handle);
        errno = reason;
        return FileOpen::failed;
    }
    channel->handle = handle;
    channel->failed = false;
    channel->prepared = true;
    if (standard || (other.prepared && host_same_terminal(handle, other.handle)))
        return FileOpen::opened;
    host_catch_ending_signals();
    if (!host_line_make_raw(handle)) {
        report_error(channel->label);
        channel->line_trouble = true;
    } else if (host_line_is_raw(handle)) {
        host_lower_soft_cpu_limit();
    }
    return FileOpen::opened;
}

// Reports a failure at the close, unless it is the reason already given for
// the channel's failed write (a line that hung up fails its drain as it
// failed its writes).
void report_close_failure(const OutputChannel &channel) {
    if (!channel.failed || errno != channel.failure) report_error(channel.label);
}

// Drains and restores a terminal set raw and closes the channel; false when
// anything failed on the way.
bool channel_close(OutputChannel *channel) {
    bool ok = !channel->failed && !channel->line_trouble;
    if (channel->handle >= 0) {
        if (!host_line_restore(channel->handle)) {
            report_close_failure(*channel);
            ok = false;
        }
        if (!host_close(channel->handle)) {
            report_close_failure(*channel);
            ok = false;
        }
    }
    *channel = closed_channel(channel->label);
    return ok;
}

} // namespace

FileOpen file_channel_open(int *reason) {
    const int standard = settings.file_standard_stream;
    channels.file = closed_channel(settings.output_name);
    channels.file.handle = standard != 0
                               ? host_duplicate(standard)
                               : host_open_output(path_of(settings.output_name),
                                                  device_path(settings.output_name) != nullptr,
                                                  host_output_mode(input_handle()));
    channels.file.failed = channels.file.handle < 0;
    channels.file_out = BlockOutput{&channels.file, channels.file_block, FILE_BLOCK_SIZE, 0};
    channels.file_in_blocks = false;
    if (channels.file.handle < 0) {
        *reason = errno;
        return FileOpen::failed;
    }
    const FileOpen opened = channel_prepare(&channels.file, channels.aux, standard != 0);
    if (opened == FileOpen::failed) *reason = errno;
    // A file of its own that takes a partial line when a write fails part
    // way (a full disk, a size limit) is cut back to its whole lines.
    channels.file.whole_lines_kept =
        opened == FileOpen::opened && standard == 0 && host_is_regular_file(channels.file.handle);
    return opened;
}

bool file_channel_close() {
    if (channels.file_in_blocks) block_output_flush(&channels.file_out);
    return channel_close(&channels.file);
}

void aux_channel_open() {
    if (channels.aux.handle >= 0) host_close(channels.aux.handle);
    snprintf(channels.aux_label, sizeof channels.aux_label, "auxiliary device %s",
             device_path("AUX"));
    channels.aux = closed_channel(channels.aux_label);
    channels.aux.handle = host_open_output(device_path("AUX"), true);
    channels.aux.failed = channels.aux.handle < 0;
    if (channels.aux.failed) report_error(channels.aux_label);
}

void aux_channel_start() {
    if (channels.aux.handle < 0) return;
    switch (channel_prepare(&channels.aux, channels.file, false)) {
    case FileOpen::opened: break;
    case FileOpen::is_input: report_problem(channels.aux_label, "is the input file"); break;
    case FileOpen::failed: report_error(channels.aux_label); break;
    }
}

bool aux_channel_close() { return channel_close(&channels.aux); }

void channels_begin() {
    const bool paced = stream_paced();
    const int file = channels.file.handle;
    channels.file_in_blocks =
        settings.to_file && !channels.file.failed &&
        (host_is_regular_file(file) || (host_is_pipe_or_socket(file) && !paced));
    channels.file_line_blocks = channels.file_in_blocks && (paced || settings.to_aux);
    channels.whole_lines =
        !paced && !settings.to_aux && (!settings.to_file || channels.file_in_blocks);
    if (channels.whole_lines) console_gather_blocks();
    const bool file_on = settings.to_file && !channels.file.failed;
    const bool aux_on = settings.to_aux && !channels.aux.failed;
    console_no_other_taker(!file_on && !aux_on);
    // Standard output named by F, as the only channel: a reader that goes
    // away ends the run as it ends a filter.
    channels.file.no_other_taker = file_on && settings.file_standard_stream == STDOUT_FILENO &&
                                   !aux_on && !settings.to_console;
}

bool channels_none_open() {
    // The console always opens, and a file that does not ends the run before.
    return settings.to_aux && channels.aux.failed && !settings.to_console && !settings.to_file;
}

bool channels_stream_cut() {
    if (!settings.to_console && !settings.to_file && !settings.to_aux) return false;
    return (!settings.to_console || !console_ok()) && (!settings.to_file || channels.file.failed) &&
           (!settings.to_aux || channels.aux.failed);
}

bool channels_reach_stderr_terminal() {
    return (settings.to_console && host_on_stderr_terminal(console_descriptor())) ||
           (settings.to_file && host_on_stderr_terminal(channels.file.handle)) ||
           (settings.to_aux && host_on_stderr_terminal(channels.aux.handle));
}

void channels_put_line(const uint8_t *line, size_t length) {
    if (!channels.whole_lines) {
        for (size_t i = 0; i < length; ++i) emit_char(line[i]);
        return;
    }
    if (settings.to_console) console_put_line(line, length);
    if (settings.to_file) block_output_append(&channels.file_out, line, length);
}
