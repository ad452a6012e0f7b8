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
    bool sole = false;         // nothing else takes the stream: a broken pipe ends the process
};

// A channel that is not open yet, named label in diagnostics.
inline OutputChannel closed_channel(const char *label) {
    OutputChannel channel;
    channel.label = label;
    return channel;
}

// Writes count bytes to the channel unless it has failed; the first failed
// write is reported, and the channel drops everything after it. When the
// channel is the sole one and its reader has gone (a broken pipe), the
// process ends at once by SIGPIPE, quietly, as filters end.
void channel_put(OutputChannel *channel, const uint8_t *bytes, size_t count);
