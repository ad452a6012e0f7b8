#include "channels.h"

#include "host.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

OutputChannels channels;

namespace {

bool paced() {
    return signed16(settings.char_delay) > 0 || signed16(settings.record_end_delay) > 0;
}

} // namespace

FileOpen file_channel_open(const char *name) {
    channels.file_name = name;
    channels.file_failed = false;
    channels.file_fill = 0;
    channels.file_block = channels.file_blocks[0];
    channels.file_writer = -1;
    channels.file_in_blocks = channels.file_line_blocks = false;
    output_handle = host_open_output(name);
    if (output_handle < 0) return FileOpen::failed;
    if (host_same_file(output_handle, input_handle)) {
        host_close(output_handle);
        output_handle = -1;
        return FileOpen::is_input;
    }
    if (!host_empty_file(output_handle)) {
        const int reason = errno;
        host_close(output_handle);
        output_handle = -1;
        errno = reason;
        return FileOpen::failed;
    }
    channels.file_in_blocks = host_is_regular_file(output_handle);
    channels.file_line_blocks = channels.file_in_blocks && paced();
    return FileOpen::opened;
}

namespace {

// Writes the waiting bytes, or in a run of whole records hands them to the
// block writer, which the first full block brings in.
bool put_file_block() {
    if (channels.whole_records && channels.file_writer < 0 &&
        channels.file_fill == FILE_BLOCK_SIZE) {
        uint8_t *blocks[WRITER_BLOCKS];
        for (int i = 0; i < WRITER_BLOCKS; ++i) blocks[i] = channels.file_blocks[i];
        channels.file_writer = host_writer_start(output_handle, blocks);
    }
    if (channels.file_writer < 0)
        return host_write(output_handle, channels.file_block, channels.file_fill);
    uint8_t *const next = host_writer_put(channels.file_writer, channels.file_fill);
    if (next == nullptr) return false;
    channels.file_block = next;
    return true;
}

} // namespace

void file_channel_flush() {
    if (channels.file_fill > 0 && !channels.file_failed && !put_file_block()) {
        report_error(channels.file_name);
        channels.file_failed = true;
    }
    channels.file_fill = 0;
}

void file_channel_put_device(uint8_t c) {
    if (!channels.file_failed && !host_write(output_handle, &c, 1)) {
        report_error(channels.file_name);
        channels.file_failed = true;
    }
}

bool file_channel_close() {
    if (channels.file_writer >= 0) {
        // The writer writes what is waiting once the blocks before it are out.
        if (!host_writer_end(channels.file_writer, channels.file_failed ? 0 : channels.file_fill) &&
            !channels.file_failed) {
            report_error(channels.file_name);
            channels.file_failed = true;
        }
        channels.file_writer = -1;
        channels.file_block = channels.file_blocks[0];
        channels.file_fill = 0;
    }
    file_channel_flush();
    bool ok = !channels.file_failed;
    if (!host_close(output_handle)) {
        report_error(channels.file_name);
        ok = false;
    }
    output_handle = -1;
    channels.whole_records = false;
    return ok;
}

void aux_channel_open() {
    if (aux_handle >= 0) host_close(aux_handle);
    snprintf(channels.aux_label, sizeof channels.aux_label, "auxiliary device %s",
             host_device_path("AUX"));
    aux_handle = host_open_aux();
    channels.aux_failed = aux_handle < 0;
    if (channels.aux_failed) report_error(channels.aux_label);
}

void aux_channel_start() {
    if (aux_handle < 0) return;
    if (host_same_file(aux_handle, input_handle)) {
        report_problem(channels.aux_label, "is the input file");
    } else if (!host_empty_file(aux_handle)) {
        report_error(channels.aux_label);
    } else {
        return;
    }
    host_close(aux_handle);
    aux_handle = -1;
    channels.aux_failed = true;
}

bool aux_channel_close() {
    bool ok = !channels.aux_failed;
    if (aux_handle >= 0 && !host_close(aux_handle)) {
        report_error(channels.aux_label);
        ok = false;
    }
    aux_handle = -1;
    channels.aux_failed = false;
    return ok;
}

void aux_put(uint8_t c) {
    // A device that did not open, or that has failed once, loses its
    // characters; the failure was reported when it happened.
    if (aux_handle < 0 || channels.aux_failed) return;
    if (!host_write(aux_handle, &c, 1)) {
        report_error(channels.aux_label);
        channels.aux_failed = true;
    }
}

void channels_begin() {
    channels.whole_records =
        !paced() && !settings.to_aux && (!settings.to_file || channels.file_in_blocks);
    if (channels.whole_records) console_gather_blocks();
}

uint8_t *channels_line_space() {
    if (!channels.whole_records) return channels.line;
    if (settings.to_file) return channels.file_block + channels.file_fill;
    uint8_t *const in_console = settings.to_console ? console_line_space() : nullptr;
    return in_console != nullptr ? in_console : channels.line;
}

void channels_put_line(const uint8_t *line, size_t length) {
    if (settings.to_console) console_put_line(line, length);
    if (!settings.to_file) return;
    channels.file_fill += length;
    if (channels.file_fill >= FILE_BLOCK_SIZE) {
        const size_t over = channels.file_fill - FILE_BLOCK_SIZE;
        channels.file_fill = FILE_BLOCK_SIZE;
        const uint8_t *const full = channels.file_block;
        file_channel_flush();
        memmove(channels.file_block, full + FILE_BLOCK_SIZE, over);
        channels.file_fill = over;
    }
}
