#include "channels.h"

#include "host.h"

FileChannel file_channel;

namespace {
const char *file_name = "";
bool aux_failed;

bool flush_file() {
    if (file_channel.count > 0 && !file_channel.failed &&
        !host_write(output_handle, file_channel.data, file_channel.count)) {
        host_warn(file_name);
        file_channel.failed = true;
    }
    file_channel.count = 0;
    return !file_channel.failed;
}
} // namespace

void file_channel_begin(const char *name) {
    file_name = name;
    file_channel.blocks = host_is_regular_file(output_handle);
    file_channel.failed = false;
    file_channel.count = 0;
    file_channel.alone = file_channel.blocks && !settings.to_console && !settings.to_aux &&
                         signed16(settings.char_delay) <= 0 &&
                         signed16(settings.record_end_delay) <= 0;
}

void file_channel_put_slow(uint8_t c) {
    if (file_channel.blocks) {
        flush_file();
        file_channel.data[file_channel.count++] = c;
    } else if (!file_channel.failed && !host_write(output_handle, &c, 1)) {
        host_warn(file_name);
        file_channel.failed = true;
    }
}

bool file_channel_close() {
    bool ok = flush_file();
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
