// The output file and the serial device, the two channels beside the
// console, with the pacing between them. The encoder hands the stream over
// in one of two ways: whole record lines (channels_line_space and
// channels_put_line) or one character at a time (emit_char).
#pragma once

#include "console.h"
#include "encoder.h"
#include "host/clock.h"
#include "pacing.h"
#include "progress.h"
#include "settings.h"

#include <cstddef>
#include <cstdint>

constexpr size_t FILE_BLOCK_SIZE = size_t{256} * 1024;

// The longest record line.
constexpr size_t MAX_RECORD_LINE = record_line_length(MAX_RECORD_BYTES);
static_assert(MAX_RECORD_LINE <= CONSOLE_LINE_ROOM);

// A file or device that the stream is written to: the output file or the
// serial device.
struct OutputChannel {
    int handle = -1;             // -1 when not open
    const char *label = nullptr; // how diagnostics name it
    bool failed = false; // did not open, was refused, or a write failed: later bytes are dropped
    bool line_trouble = false; // a terminal whose settings could not be read or set
    bool prepared = false;     // checked against the input, emptied, its line settings seen to
};

// The state of the channels, in one place. A regular output file is
// collected in the block and written a block at a time; a device gets one
// write per character, so that the pacing reaches it.
struct OutputChannels {
    OutputChannel file;
    OutputChannel aux;
    // The file block, with room past its end for the part of a record line
    // that does not fit; that part moves to the start once the block is out.
    uint8_t file_block[FILE_BLOCK_SIZE + MAX_RECORD_LINE];
    size_t file_fill;      // bytes waiting in file_block
    bool file_in_blocks;   // the output file is a regular file
    bool file_line_blocks; // in blocks and paced: the block goes out at each line end
    // The serial device as diagnostics name it; a very long host path is cut.
    char aux_label[256];
    // No pause is set and no channel takes its characters one at a time, so
    // the encoder hands over whole record lines instead of single
    // characters. Set by channels_begin. The two paths must give the same
    // bytes: StreamPaths.WholeRecordLinesAndSingleCharactersGiveTheSameBytes
    // (tests/korvan/stream_paths_test.cpp) and the encoder fuzz target
    // (tests/fuzz/korvan_encoder_fuzz.cpp) hold them equal.
    bool whole_records;
    uint8_t line[MAX_RECORD_LINE]; // a record line built where no channel can take it in place
};
extern OutputChannels channels;

enum class FileOpen { opened, failed, is_input };

// Opens the file or device that settings.output_name stands for as the file
// channel, checks it and prepares it: a missing disk file is created; the
// input file itself is refused (is_input) and left untouched; a regular file
// is emptied; a terminal is set raw for the run (see channel_prepare). With
// failed, errno says why.
FileOpen file_channel_open();
// Writes the waiting bytes of the block.
void file_channel_flush();
// Counts the length bytes just placed at file_block + file_fill; a full
// block goes out, and what lay past it moves to the start.
void file_block_add(size_t length);
// Writes out what is waiting, drains and restores a terminal, and closes the
// output file; false when a write, the drain, the restore or the close
// failed (each failure is reported on standard error).
bool file_channel_close();

// Opens the serial device (AUX) when option A is read; an earlier A's device
// is closed first. A device that does not open is reported on standard error
// and loses its characters.
void aux_channel_open();
// Readies the opened device for the stream once the input and the output
// file are open, as file_channel_open does: the input file itself is refused
// (reported; the channel stays off and the input is untouched), a regular
// file that stands for the device is emptied, and a terminal is set raw.
void aux_channel_start();
// Drains and restores a terminal and closes the device; false when it did
// not open, was refused, or a write, the drain, the restore or the close
// failed.
bool aux_channel_close();

// Writes count bytes to the channel unless it has failed; the first failed
// write is reported, and the channel drops everything after it.
void channel_put(OutputChannel *channel, const uint8_t *bytes, size_t count);

// Decides, once the channels are open and the settings final, how the
// encoder hands them the stream: whole record lines where the run allows
// them and whole_lines_allowed is true, else one character at a time (which
// the tests ask for to compare the two).
void channels_begin(bool whole_lines_allowed);

// Whether a channel on for this run writes to standard error's terminal,
// where a status line would tear the stream.
bool channels_reach_stderr_terminal();

// Room for one record line of up to MAX_RECORD_LINE characters. For whole
// records: where the file block fills (it has room past its end) when the
// file channel is on, else at the end of the console stream where it can be
// built in place; otherwise a line of the channels' own, for emit_char.
uint8_t *channels_line_space();
// Sends the record line built in the room channels_line_space gave to the
// file and the console.
void channels_put_line(const uint8_t *line, size_t length);

// Copies c to the console and the output file when they are on, waits the
// pause for c, then sends c to the serial device when it is on. The pause
// comes before the serial device, so that on the serial line every
// character is preceded by its own pause.
inline void emit_char(uint16_t c) {
    uint8_t byte = static_cast<uint8_t>(c);
    if (settings.to_console) console_put(byte);
    if (settings.to_file) {
        if (channels.file_in_blocks) {
            channels.file_block[channels.file_fill] = byte;
            file_block_add(1);
            if (byte == '\n' && channels.file_line_blocks) file_channel_flush();
        } else {
            channel_put(&channels.file, &byte, 1);
        }
    }
    const int count = pause_before(byte);
    if (progress_shown)
        progress_pause(count);
    else if (count > 0)
        host_pause(count);
    if (settings.to_aux) channel_put(&channels.aux, &byte, 1);
}
