// The one way a character of the hex stream leaves the program: the console,
// the output file and the auxiliary device, with the pacing between them.
#pragma once

#include "console.h"
#include "host.h"
#include "progress.h"
#include "settings.h"

#include <cstddef>
#include <cstdint>

constexpr size_t FILE_BLOCK_SIZE = size_t{256} * 1024;

// The longest record line: ':', length, address, type, 1024 data bytes,
// checksum, CR and LF.
constexpr size_t MAX_RECORD_LINE = 1 + 2 * (1 + 2 + 1 + 1024 + 1) + 2;
static_assert(MAX_RECORD_LINE <= CONSOLE_LINE_ROOM);

// The state of the channels, in one place. A regular output file is
// collected in the block and written a block at a time; a device gets one
// write per character, so that the pacing reaches it.
struct OutputChannels {
    // The file blocks, each with room past its end for the part of a record
    // line that does not fit; that part moves to the start of the next block
    // once the block is out. Runs of whole records hand full blocks to the
    // block writer and fill the next meanwhile; others use the first only.
    uint8_t file_blocks[WRITER_BLOCKS][FILE_BLOCK_SIZE + MAX_RECORD_LINE];
    uint8_t *file_block;   // the block being filled
    size_t file_fill;      // bytes waiting in file_block
    int file_writer;       // the file's user of the block writer, or -1
    bool file_in_blocks;   // the output file is a regular file
    bool file_line_blocks; // in blocks and paced: the block goes out at each line end
    bool file_failed;      // a write to it has failed; later characters are dropped
    const char *file_name;
    // The serial device as diagnostics name it; a very long host path is cut.
    char aux_label[256];
    bool aux_failed; // did not open, was refused, or a write failed
    // No pause is set and no channel takes its characters one at a time, so
    // the encoder hands over whole record lines (channels_line_space and
    // channels_put_line) instead of single characters (emit_char).
    bool whole_records;
    uint8_t line[MAX_RECORD_LINE]; // a record line built where no channel can take it in place
};
extern OutputChannels channels;

enum class FileOpen { opened, failed, is_input };

// Opens the file or device that name stands for as output_handle, checks it
// and prepares the channel: a missing disk file is created; the input file
// itself is refused (is_input) and left untouched; a regular file is emptied.
// With failed, errno says why.
FileOpen file_channel_open(const char *name);
// Writes the waiting bytes of the block.
void file_channel_flush();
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

// Decides, once the channels are open and the settings final, how the
// encoder hands them the stream.
void channels_begin();

// Room for one record line of up to MAX_RECORD_LINE characters. For whole
// records: where the file block fills (it has room past its end) when the
// file channel is on, else at the end of the console stream where it can be
// built in place; otherwise a line of the channels' own, for emit_char.
uint8_t *channels_line_space();
// Sends the record line built in the room channels_line_space gave to the
// file and the console.
void channels_put_line(const uint8_t *line, size_t length);

// Copies c to the console and the output file when they are on, waits the
// pause for c, then sends c to the auxiliary device when it is on. The pause
// comes before the auxiliary device, so that on the serial line every
// character is preceded by its own pause.
inline void emit_char(uint16_t c) {
    const auto byte = static_cast<uint8_t>(c);
    if (settings.to_console) console_put(byte);
    if (settings.to_file) {
        if (channels.file_in_blocks) {
            if (channels.file_fill == FILE_BLOCK_SIZE) file_channel_flush();
            channels.file_block[channels.file_fill++] = byte;
            if (byte == '\n' && channels.file_line_blocks) file_channel_flush();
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
