#include "channels.h"

#include "host/diagnostics.h"
#include "host/files.h"
#include "host/stop_signals.h"
#include "host/terminals.h"
#include "pacing.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

OutputChannels channels;

namespace {

// Checks the channel's freshly opened handle and prepares it. The input file
// itself is refused, closed and left untouched; a regular file is emptied. A
// terminal other than the user's own is set raw for the run, unless the
// other channel reaches the same terminal and has seen to it already: its
// settings are saved once, from before the run. A terminal whose settings
// cannot be read or set is reported and used as it is.
FileOpen channel_prepare(OutputChannel *channel, const OutputChannel &other) {
    const int handle = channel->handle;
    channel->handle = -1;
    channel->failed = true;
    if (host_same_file(handle, input_handle)) {
        host_close(handle);
        return FileOpen::is_input;
    }
    if (!host_empty_file(handle)) {
        const int reason = errno;
        host_close(handle);
        errno = reason;
        return FileOpen::failed;
    }
    channel->handle = handle;
    channel->failed = false;
    channel->prepared = true;
    if (other.prepared && host_same_terminal(handle, other.handle)) return FileOpen::opened;
    host_catch_stop_signals();
    if (!host_line_make_raw(handle)) {
        report_error(channel->label);
        channel->line_trouble = true;
    }
    return FileOpen::opened;
}

// Drains and restores a terminal set raw and closes the channel; false when
// anything failed on the way.
bool channel_close(OutputChannel *channel) {
    bool ok = !channel->failed && !channel->line_trouble;
    if (channel->handle >= 0) {
        if (!host_line_restore(channel->handle)) {
            report_error(channel->label);
            ok = false;
        }
        if (!host_close(channel->handle)) {
            report_error(channel->label);
            ok = false;
        }
    }
    *channel = OutputChannel{-1, channel->label, false, false, false};
    return ok;
}

} // namespace

void channel_put(OutputChannel *channel, const uint8_t *bytes, size_t count) {
    if (channel->failed) return;
    if (!host_write(channel->handle, bytes, count)) {
        report_error(channel->label);
        channel->failed = true;
    }
}

FileOpen file_channel_open() {
    channels.file_fill = 0;
    channels.file_in_blocks = false;
    channels.file = OutputChannel{host_open_output(settings.output_name), settings.output_name,
                                  true, false, false};
    if (channels.file.handle < 0) return FileOpen::failed;
    const FileOpen opened = channel_prepare(&channels.file, channels.aux);
    if (opened == FileOpen::opened)
        channels.file_in_blocks = host_is_regular_file(channels.file.handle);
    return opened;
}

namespace {

// Writes the first count bytes of the block.
void put_file_block(size_t count) { channel_put(&channels.file, channels.file_block, count); }

} // namespace

void file_channel_flush() {
    if (channels.file_fill > 0) put_file_block(channels.file_fill);
    channels.file_fill = 0;
}

void file_block_add(size_t length) {
    channels.file_fill += length;
    if (channels.file_fill < FILE_BLOCK_SIZE) return;
    const size_t over = channels.file_fill - FILE_BLOCK_SIZE;
    put_file_block(FILE_BLOCK_SIZE);
    memmove(channels.file_block, channels.file_block + FILE_BLOCK_SIZE, over);
    channels.file_fill = over;
}

bool file_channel_close() {
    file_channel_flush();
    return channel_close(&channels.file);
}

void aux_channel_open() {
    if (channels.aux.handle >= 0) host_close(channels.aux.handle);
    snprintf(channels.aux_label, sizeof channels.aux_label, "auxiliary device %s",
             host_device_path("AUX"));
    const int handle = host_open_output("AUX");
    channels.aux = OutputChannel{handle, channels.aux_label, handle < 0, false, false};
    if (handle < 0) report_error(channels.aux_label);
}

void aux_channel_start() {
    if (channels.aux.handle < 0) return;
    switch (channel_prepare(&channels.aux, channels.file)) {
    case FileOpen::opened: break;
    case FileOpen::is_input: report_problem(channels.aux_label, "is the input file"); break;
    case FileOpen::failed: report_error(channels.aux_label); break;
    }
}

bool aux_channel_close() { return channel_close(&channels.aux); }

void channels_begin(bool whole_lines_allowed) {
    channels.file_line_blocks = channels.file_in_blocks && stream_paced();
    channels.whole_records = whole_lines_allowed && !stream_paced() && !settings.to_aux &&
                             (!settings.to_file || channels.file_in_blocks);
    if (channels.whole_records) console_gather_blocks();
}

bool channels_reach_stderr_terminal() {
    return (settings.to_console && host_stdout_shares_stderr_terminal()) ||
           (settings.to_file && host_on_stderr_terminal(channels.file.handle)) ||
           (settings.to_aux && host_on_stderr_terminal(channels.aux.handle));
}

uint8_t *channels_line_space() {
    if (!channels.whole_records) return channels.line;
    if (settings.to_file) return channels.file_block + channels.file_fill;
    uint8_t *const in_console = settings.to_console ? console_line_space() : nullptr;
    return in_console != nullptr ? in_console : channels.line;
}

void channels_put_line(const uint8_t *line, size_t length) {
    if (settings.to_console) console_put_line(line, length);
    if (settings.to_file) file_block_add(length);
}
