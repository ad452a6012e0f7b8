#include "encoder.h"

#include "channels.h"
#include "console.h"
#include "host.h"
#include "input.h"
#include "progress.h"
#include "settings.h"

#include <array>
#include <cstddef>

uint16_t byte_position;
uint16_t data_sum;
bool input_exhausted;

namespace {

constexpr int MAX_RECORD = 1024;
uint8_t record_data[MAX_RECORD];

// Where the next data byte would lie were addresses not cut to 16 bits;
// counted until the first byte past FFFF has been reported.
uint32_t image_end;
bool wrap_reported;

void note_data_bytes(uint16_t n) {
    if (wrap_reported) return;
    image_end += n;
    if (image_end > 0x10000) {
        report_problem("warning", "data past address FFFF wraps round to 0000");
        wrap_reported = true;
    }
}

// The two digits of every byte value, "00" to "FF".
constexpr auto HEX_PAIRS = [] {
    std::array<char, 512> pairs{};
    for (size_t v = 0; v < 256; v++) {
        pairs[2 * v] = "0123456789ABCDEF"[v >> 4];
        pairs[2 * v + 1] = "0123456789ABCDEF"[v & 0xF];
    }
    return pairs;
}();

uint8_t high_byte(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
uint8_t low_byte(uint16_t word) { return static_cast<uint8_t>(word); }

// A record line is built whole, then each of its characters goes through
// emit_char in order. The longest line is ":", length, address, type, 1024
// data bytes, checksum, CR and LF.
char record_line[1 + 2 * (1 + 2 + 1 + MAX_RECORD + 1) + 2];

char *put_hex_byte(char *at, uint8_t value) {
    const size_t pair = 2 * static_cast<size_t>(value);
    at[0] = HEX_PAIRS[pair];
    at[1] = HEX_PAIRS[pair + 1];
    return at + 2;
}

char *put_hex_word(char *at, uint16_t value) {
    return put_hex_byte(put_hex_byte(at, high_byte(value)), low_byte(value));
}

void send_line(const char *end) {
    for (const char *p = record_line; p < end; p++) emit_char(static_cast<uint8_t>(*p));
}

} // namespace

uint16_t write_record(int16_t count) {
    uint16_t n = 0;
    uint16_t sum = 0;
    uint16_t position = byte_position;
    while (n < count) {
        uint8_t byte;
        if (read_input_byte(input_handle, &byte) <= 0) {
            input_exhausted = true;
            break;
        }
        if (!settings.one_parity_only || (position & 1) == settings.wanted_parity) {
            record_data[n++] = byte;
            sum = static_cast<uint16_t>(sum + byte);
        }
        position++;
    }
    byte_position = position;
    data_sum = static_cast<uint16_t>(data_sum + sum);

    // Every byte of the record is read and summed before its first character
    // goes out, so that the length can lead the record.
    const uint16_t address = n > 0 ? settings.load_address : settings.start_address;
    // After a read error the stream is cut short; an end record would make
    // it look complete.
    if (n == 0 && (!settings.end_record || input_failed())) return 0;
    note_data_bytes(n);
    char *at = record_line;
    *at++ = ':';
    at = put_hex_byte(at, low_byte(n));
    at = put_hex_word(at, address);
    at = put_hex_byte(at, n > 0 ? 0x00 : 0x01);
    for (int i = 0; i < n; i++) at = put_hex_byte(at, record_data[i]);
    sum = static_cast<uint16_t>(sum + n + high_byte(address) + low_byte(address) + (n > 0 ? 0 : 1));
    at = put_hex_byte(at, low_byte(static_cast<uint16_t>(~sum + settings.checksum_adjust)));
    *at++ = '\r';
    *at++ = '\n';
    send_line(at);
    if (n > 0) settings.load_address = static_cast<uint16_t>(settings.load_address + n);
    return n;
}

void convert_stream() {
    progress_begin();
    for (; settings.skip_count > 0; settings.skip_count--) {
        uint8_t byte;
        input_exhausted = read_input_byte(input_handle, &byte) <= 0;
    }
    data_sum = 0;
    byte_position = 0;
    int16_t total = 0;
    image_end = settings.load_address;
    wrap_reported = false;

    // A skip that ran past the end leaves the loop without a call; the end
    // record is still owed then, as after a short last record.
    uint16_t last_count = 1;
    while (!input_exhausted) {
        last_count = write_record(signed16(settings.record_length));
        total = static_cast<int16_t>(total + last_count);
    }
    progress_end();
    console_print("End of file\n");
    if (last_count > 0) write_record(0);
    console_print("Total byte count =%dd, data checksum =%xh\n", total, data_sum);
    emit_char(0x1A);
}
