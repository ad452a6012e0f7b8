// The one way a character of the hex stream leaves the program: the console,
// the output file and the auxiliary device, with the pacing between them.
#pragma once

#include "console.h"
#include "host.h"
#include "settings.h"

#include <cstddef>
#include <cstdint>

// The output file channel. A regular file is written in large blocks; a
// device gets one write per character, so that the pacing reaches it.
struct FileChannel {
    bool blocks;  // collect characters into data
    bool failed;  // a write has failed; later characters are dropped
    bool alone;   // collects blocks and is the only channel, with no pause set
    size_t count; // characters waiting in data
    uint8_t data[256 * 1024];
};

extern FileChannel file_channel;

// Prepares the file channel for the newly created output_handle; the
// settings are final by then.
void file_channel_begin(const char *name);
void file_channel_put_slow(uint8_t c);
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

    // The usual run, a file written without pacing, costs one store.
    if (file_channel.alone && file_channel.count < sizeof file_channel.data) {
        file_channel.data[file_channel.count++] = byte;
        return;
    }
    if (settings.to_console) console_put(byte);
    if (settings.to_file) {
        if (file_channel.blocks && file_channel.count < sizeof file_channel.data)
            file_channel.data[file_channel.count++] = byte;
        else
            file_channel_put_slow(byte);
    }
    const int count = signed16(byte == '\r' ? settings.record_end_delay : settings.char_delay);
    if (count > 0) host_pause(count);
    if (settings.to_aux) aux_put(byte);
}
