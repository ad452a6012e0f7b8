#include "channels.h"

#include "host.h"

#include <cstring>

OutputChannels channels;

void file_channel_begin(const char *name) {
    channels.file_name = name;
    channels.file_in_blocks = host_is_regular_file(output_handle);
    channels.file_failed = false;
    channels.file_fill = 0;
}

void file_channel_flush() {
    if (channels.file_fill > 0 && !channels.file_failed &&
        !host_write(output_handle, channels.file_block, channels.file_fill)) {
        host_warn(channels.file_name);
        channels.file_failed = true;
    }
    channels.file_fill = 0;
}

void file_channel_put_device(uint8_t c) {
    if (!channels.file_failed && !host_write(output_handle, &c, 1)) {
        host_warn(channels.file_name);
        channels.file_failed = true;
    }
}

bool file_channel_close() {
    file_channel_flush();
    bool ok = !channels.file_failed;
    if (!host_close(output_handle)) {
        host_warn(channels.file_name);
        ok = false;
    }
    return ok;
}

void channels_begin() {
    const bool paced = signed16(settings.char_delay) > 0 || signed16(settings.record_end_delay) > 0;
    channels.whole_records =
        !paced && !settings.to_aux && (!settings.to_file || channels.file_in_blocks);
    channels.aux_failed = false;
    if (!paced) console_gather_blocks();
}

uint8_t *channels_line_space() {
    return settings.to_file ? channels.file_block + channels.file_fill : channels.line;
}

void channels_put_line(const uint8_t *line, size_t length) {
    if (settings.to_console) console_put_line(line, length);
    if (!settings.to_file) return;
    channels.file_fill += length;
    if (channels.file_fill >= FILE_BLOCK_SIZE) {
        const size_t over = channels.file_fill - FILE_BLOCK_SIZE;
        channels.file_fill = FILE_BLOCK_SIZE;
        file_channel_flush();
        memcpy(channels.file_block, channels.file_block + FILE_BLOCK_SIZE, over);
        channels.file_fill = over;
    }
}

void aux_put(uint8_t c) {
    // A device that did not open, or that has failed once, loses its
    // characters; the failure was reported when it happened.
    if (aux_handle < 0 || channels.aux_failed) return;
    if (!host_write(aux_handle, &c, 1)) {
        host_warn_aux();
        channels.aux_failed = true;
    }
}
