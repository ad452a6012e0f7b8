// The output file and the serial device, the two channels beside the
// console, with the pacing between them. The encoder hands each record line
// to channels_put_line, which passes it on whole or one character at a time
// (emit_char), as channels_begin chose for the run.
#pragma once

#include "block_output.h"
#include "output_channel.h"
#include "stream_plan.h"

#include <cstddef>
#include <cstdint>

constexpr size_t FILE_BLOCK_SIZE = size_t{256} * 1024;

// The state of the channels, in one place.
struct OutputChannels {
    OutputChannel file;
    OutputChannel aux;
    // The output file in blocks, when it is a regular file, or a pipe or a
    // socket in a run without pauses: whole lines go straight in. Other
    // files and devices get one write per character, so that the pacing
    // reaches them.
    uint8_t file_block[FILE_BLOCK_SIZE];
    BlockOutput file_out;
    bool file_in_blocks;
    // In blocks, but written at each line's end: in a paced run, and beside
    // the serial device, so that the file holds at least what went out on
    // the line.
    bool file_line_blocks;
    // The serial device as diagnostics name it; a very long host path is cut.
    char aux_label[256];
    // Set by channels_begin: no pause is set and no channel takes its
    // characters one at a time, so the record lines go whole into the blocks.
    bool whole_lines;
};
extern OutputChannels channels;

enum class FileOpen { opened, failed, is_input };

// Opens the file or device that settings.output_name stands for as the file
// channel, checks it and prepares it: a missing disk file is created, no
// more readable than the input (host_output_mode); the
// input file itself is refused (is_input) and left untouched; a regular file
// is emptied; a terminal is set raw for the run (see channel_prepare). When
// the name stands for standard output or error
// (settings.file_standard_stream), the channel is that descriptor itself, as
// the shell gave it. With failed, *reason is the errno that says why.
FileOpen file_channel_open(int *reason);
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

// Decides, once the channels are open and the settings final, how the record
// lines reach them: whole where the run allows it, else one character at a
// time.
void channels_begin();

// Whether the command line asked for a channel and none of them opened:
// nothing would take the stream.
bool channels_none_open();

// Whether every channel asked for has failed (the console with X, the file,
// the serial device): nothing takes the rest of the stream, and the run
// reads and pauses no further. False for a run that asked for none.
bool channels_stream_cut();

// Whether a channel on for this run writes to standard error's terminal,
// where a status line would tear the stream.
bool channels_reach_stderr_terminal();

// Sends one record line: appended whole to the console's and the file's
// blocks where the run allows it (whole_lines), else one character at a time
// through emit_char.
void channels_put_line(const uint8_t *line, size_t length);

// Copies c to the console and the output file when they are on, takes the
// pause for c, then sends c to the serial device when it is on.
void emit_char(uint16_t c);
