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
extern bool file_alone;       // in blocks, the only channel, and no pause set
extern bool file_line_blocks; // in blocks and paced: the block goes out at each line end

enum class FileOpen { opened, failed, is_input };

// Opens the file or device that name stands for as output_handle, checks it
// and prepares the channel: a missing disk file is created; the input file
// itself is refused (is_input) and left untouched; a regular file is emptied.
// With failed, errno says why.
FileOpen file_channel_open(const char *name);
// Writes the first `fill` bytes of the block; returns the new fill, 0.
size_t file_channel_write_block(size_t fill);
// Writes one character to a device.
void file_channel_put_device(uint8_t c);
// Writes out what is waiting and closes the output file; false when a write
// or the close failed (the failure is reported on standard error).
bool file_channel_close();

// The serial device (option A). Opening it closes the one an earlier A
// opened; a device that does not open is reported on standard error and
// loses its characters.
void aux_channel_open();
// Readies the opened device for the stream once the input is open: the input
// file itself is refused (reported; the channel stays off and the input is
// untouched), and a regular file that stands for the device is emptied.
void aux_channel_start();
// Closes the device; false when it did not open, was refused, or a write or
// the close failed.
bool aux_channel_close();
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
            if (byte == '\n' && file_line_blocks)
                file_block_fill = file_channel_write_block(file_block_fill);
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
