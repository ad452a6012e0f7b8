#include "channels.h"

#include "host.h"

uint8_t file_block[FILE_BLOCK_SIZE];
size_t file_block_fill;
bool file_in_blocks;
bool file_alone;

namespace {
const char *file_name = "";
bool file_failed; // a write has failed; later characters are dropped
bool aux_failed;
} // namespace

void file_channel_begin(const char *name) {
    file_name = name;
    file_in_blocks = host_is_regular_file(output_handle);
    file_failed = false;
    file_block_fill = 0;
    file_alone = file_in_blocks && !settings.to_console && !settings.to_aux &&
                 signed16(settings.char_delay) <= 0 && signed16(settings.record_end_delay) <= 0;
}

size_t file_channel_write_block(size_t fill) {
    if (fill > 0 && !file_failed && !host_write(output_handle, file_block, fill)) {
        host_warn(file_name);
        file_failed = true;
    }
    return 0;
}

void file_channel_put_device(uint8_t c) {
    if (!file_failed && !host_write(output_handle, &c, 1)) {
        host_warn(file_name);
        file_failed = true;
    }
}

bool file_channel_close() {
    file_block_fill = file_channel_write_block(file_block_fill);
    bool ok = !file_failed;
    if (!host_close(output_handle)) {
        host_warn(file_name);
        ok = false;
    }
    return ok;
}

void aux_put(uint8_t c) {
    // A device that did not open, or that has failed once, loses its
    // characters; the failure was reported when it happened.
    if (aux_handle < 0 || aux_failed) return;
    if (!host_write(aux_handle, &c, 1)) {
        host_warn_aux();
        aux_failed = true;
    }
}
