// The one way a character of the hex stream leaves the program: the console,
// the output file and the auxiliary device, with the pacing between them.
#pragma once

#include "console.h"
#include "host.h"
#include "progress.h"
#include "settings.h"

#include <cstddef>
#include <cstdint>

// The output file channel. A regular file is collected in a block and written
// a block at a time; a device gets one write per character, so that the
// pacing reaches it. Only emit_char changes the fill (writing a block takes
// the fill and returns the new one), which keeps its hot path short.
constexpr size_t FILE_BLOCK_SIZE = size_t{256} * 1024;
extern uint8_t file_block[FILE_BLOCK_SIZE];
extern size_t file_block_fill;
extern bool file_in_blocks;
extern bool file_alone; // in blocks, the only channel, and no pause set

// Prepares the file channel for the newly created output_handle.
void file_channel_begin(const char *name);
// Writes the first `fill` bytes of the block; returns the new fill, 0.
size_t file_channel_write_block(size_t fill);
// Writes one character to a device.
void file_channel_put_device(uint8_t c);
// Writes out what is waiting and closes the output file; false when a write
// or the close failed (the failure is reported on standard error).
bool file_channel_close();

void aux_put(uint8_t c);

// Copies c to the console and the output file when they are on, waits the
// pause for c, then sends c to the auxiliary device when it is on. The pause
// comes before the auxiliary device, so that on the serial line every
// character is preceded by its own pause.
inline void emit_char(uint16_t c) {
    const auto byte = static_cast<uint8_t>(c);

    // The usual run, a file written without pacing, costs a store.
    if (file_alone && file_block_fill < FILE_BLOCK_SIZE) {
        file_block[file_block_fill++] = byte;
        return;
    }
    if (settings.to_console) console_put(byte);
    if (settings.to_file) {
        if (file_in_blocks) {
            if (file_block_fill == FILE_BLOCK_SIZE)
                file_block_fill = file_channel_write_block(file_block_fill);
            file_block[file_block_fill++] = byte;
        } else {
            file_channel_put_device(byte);
        }
    }
    const int count = signed16(byte == '\r' ? settings.record_end_delay : settings.char_delay);
    if (progress_shown)
        progress_pause(count);
    else if (count > 0)
        host_pause(count);
    if (settings.to_aux) aux_put(byte);
}
