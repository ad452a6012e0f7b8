// A descriptor that the stream or the console is written to: the output
// file, the serial device or standard output.
#pragma once

#include <cstddef>
#include <cstdint>

struct OutputChannel {
    int handle = -1;             // -1 when not open
    const char *label = nullptr; // how diagnostics name it
    bool failed = false; // did not open, was refused, or a write failed: later bytes are dropped
    bool line_trouble = false; // a terminal whose settings could not be read or set
    bool prepared = false;     // checked against the input, emptied, its line settings seen to
    // Nothing else takes the stream (nor, with no channel, anything at all):
    // a broken pipe ends the process quietly, as a filter's end.
    bool no_other_taker = false;
    int failure = 0; // errno of the failed write that was reported
    // A regular file of the channel's own, cut back to its last whole line
    // when a write fails part way, so that it holds whole record lines.
    bool whole_lines_kept = false;
    long long written = 0;  // bytes written so far, where whole lines are kept
    long long line_end = 0; // of them, those up to the last line feed
};

// A channel that is not open yet, named label in diagnostics.
inline OutputChannel closed_channel(const char *label) {
    OutputChannel channel;
    channel.label = label;
    return channel;
}

// Writes count bytes to the channel unless it has failed; the first failed
// write is reported, and the channel drops everything after it. Where whole
// lines are kept, the file is first cut back to the end of the last line
// that reached it whole. When nothing else takes the stream and its reader has
// gone (a broken pipe), the process ends at once by SIGPIPE, quietly, as
// filters end.
void channel_put(OutputChannel *channel, const uint8_t *bytes, size_t count);
