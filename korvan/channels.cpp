#include "channels.h"

#include "host.h"

#include <cerrno>
#include <cstdio>

uint8_t file_block[FILE_BLOCK_SIZE];
size_t file_block_fill;
bool file_in_blocks;
bool file_alone;
bool file_line_blocks;

namespace {

const char *file_name = "";
bool file_failed; // a write has failed; later characters are dropped

// The serial device as diagnostics name it; a very long host path is cut.
char aux_label[256];
bool aux_failed; // did not open, was refused, or a write failed

bool paced() {
    return signed16(settings.char_delay) > 0 || signed16(settings.record_end_delay) > 0;
}

} // namespace

FileOpen file_channel_open(const char *name) {
    file_name = name;
    file_failed = false;
    file_block_fill = 0;
    file_in_blocks = file_alone = file_line_blocks = false;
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
    file_in_blocks = host_is_regular_file(output_handle);
    file_alone = file_in_blocks && !settings.to_console && !settings.to_aux && !paced();
    file_line_blocks = file_in_blocks && paced();
    return FileOpen::opened;
}

size_t file_channel_write_block(size_t fill) {
    if (fill > 0 && !file_failed && !host_write(output_handle, file_block, fill)) {
        report_error(file_name);
        file_failed = true;
    }
    return 0;
}

void file_channel_put_device(uint8_t c) {
    if (!file_failed && !host_write(output_handle, &c, 1)) {
        report_error(file_name);
        file_failed = true;
    }
}

bool file_channel_close() {
    file_block_fill = file_channel_write_block(file_block_fill);
    bool ok = !file_failed;
    if (!host_close(output_handle)) {
        report_error(file_name);
        ok = false;
    }
    output_handle = -1;
    file_alone = false;
    return ok;
}

void aux_channel_open() {
    if (aux_handle >= 0) host_close(aux_handle);
    snprintf(aux_label, sizeof aux_label, "auxiliary device %s", host_device_path("AUX"));
    aux_handle = host_open_aux();
    aux_failed = aux_handle < 0;
    if (aux_failed) report_error(aux_label);
}

void aux_channel_start() {
    if (aux_handle < 0) return;
    if (host_same_file(aux_handle, input_handle)) {
        report_problem(aux_label, "is the input file");
    } else if (!host_empty_file(aux_handle)) {
        report_error(aux_label);
    } else {
        return;
    }
    host_close(aux_handle);
    aux_handle = -1;
    aux_failed = true;
}

bool aux_channel_close() {
    bool ok = !aux_failed;
    if (aux_handle >= 0 && !host_close(aux_handle)) {
        report_error(aux_label);
        ok = false;
    }
    aux_handle = -1;
    aux_failed = false;
    return ok;
}

void aux_put(uint8_t c) {
    // A device that did not open, or that has failed once, loses its
    // characters; the failure was reported when it happened.
    if (aux_handle < 0 || aux_failed) return;
    if (!host_write(aux_handle, &c, 1)) {
        report_error(aux_label);
        aux_failed = true;
    }
}
