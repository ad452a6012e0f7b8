#include "encoder.h"

#include "channels.h"
#include "console.h"
#include "hex_digits.h"
#include "host_diagnostics.h"
#include "input.h"
#include "progress.h"
#include "settings.h"
#include "stream_plan.h"

#include <cstddef>
#include <cstring>

uint16_t data_sum;

namespace {

uint16_t byte_position; // input bytes read since the skip; low bit is the parity
bool input_exhausted;   // a read found the end of the input or an error

uint8_t record_data[MAX_RECORD_BYTES];
uint8_t record_line[MAX_RECORD_LINE]; // the line being built

// Where the next data byte would lie were addresses not cut to 16 bits;
// counted until the first byte past FFFF has been reported.
uint32_t image_end;
bool wrap_reported;
bool long_record_reported;

void note_data_bytes(uint16_t n) {
    if (wrap_reported) return;
    image_end += n;
    if (image_end > 0x10000) {
        report_problem("warning", "data past address FFFF wraps round to 0000");
        wrap_reported = true;
    }
}

uint8_t high_byte(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
uint8_t low_byte(uint16_t word) { return static_cast<uint8_t>(word); }

// Reads until count bytes are selected or the input ends. Returns where the
// n selected bytes are: in the input block itself when they lie there whole,
// in record_data otherwise.
const uint8_t *select_bytes(int16_t count, uint16_t *n) {
    if (count <= 0) {
        *n = 0;
        return record_data;
    }
    const auto want = static_cast<size_t>(count);
    const uint8_t *taken = nullptr;
    if (!settings.one_parity_only) {
        // Every byte: the whole record in place when the block holds it.
        long available = input_take(want, &taken);
        size_t got = 0;
        if (available == count) {
            got = want;
        } else {
            for (; available > 0; available = input_take(want - got, &taken)) {
                memcpy(record_data + got, taken, static_cast<size_t>(available));
                got += static_cast<size_t>(available);
                if (got == want) break;
            }
            taken = record_data;
        }
        if (got < want) input_exhausted = true;
        byte_position = static_cast<uint16_t>(byte_position + got);
        *n = static_cast<uint16_t>(got);
        return taken;
    }
    // One parity: of the bytes the record spans, every other one, from the
    // first of the wanted parity.
    const uint16_t parity = settings.wanted_parity;
    size_t got = 0;
    while (got < want) {
        const size_t first = (byte_position & 1) == parity ? 0 : 1;
        const long available = input_take(2 * (want - got) - 1 + first, &taken);
        if (available <= 0) {
            input_exhausted = true;
            break;
        }
        const auto used = static_cast<size_t>(available);
        for (size_t i = first; i < used; i += 2) record_data[got++] = taken[i];
        byte_position = static_cast<uint16_t>(byte_position + used);
    }
    *n = static_cast<uint16_t>(got);
    return record_data;
}

// Builds one record line at `at` and returns its end: ':', the length (n
// modulo 256), the address, the type, the n data bytes, the checksum, CR LF.
// Adds the data bytes to data_sum.
uint8_t *encode_record(uint8_t *at, uint8_t type, uint16_t address, const uint8_t *data,
                       uint16_t n) {
    const uint8_t head[4] = {low_byte(n), high_byte(address), low_byte(address), type};
    unsigned sum = 0;
    *at++ = ':';
    at = put_hex_bytes(at, head, sizeof head, &sum);
    unsigned data_total = 0;
    at = put_hex_bytes(at, data, n, &data_total);
    data_sum = static_cast<uint16_t>(data_sum + data_total);
    sum += data_total;
    const uint8_t checksum = low_byte(static_cast<uint16_t>(~sum + settings.checksum_adjust));
    at = put_hex_bytes(at, &checksum, 1, &sum);
    *at++ = '\r';
    *at++ = '\n';
    return at;
}

// Writes one record line: the data record of the n bytes at data, or with
// none the end record.
void put_record(const uint8_t *data, uint16_t n) {
    note_data_bytes(n);
    // Standard Intel HEX has at most 255 bytes a record: said when the first
    // longer one is made, not for a length that no record reaches.
    if (n > 255 && !long_record_reported) {
        report_problem("warning", "records of more than 255 bytes are not standard Intel HEX");
        long_record_reported = true;
    }
    const uint16_t address = n > 0 ? settings.load_address : settings.start_address;
    const uint8_t type = n > 0 ? 0x00 : 0x01;
    // Every byte of the record is read and the line built before its first
    // character goes out, so that the length can lead the record.
    const uint8_t *const end = encode_record(record_line, type, address, data, n);
    channels_put_line(record_line, static_cast<size_t>(end - record_line));
    if (n > 0) settings.load_address = static_cast<uint16_t>(settings.load_address + n);
}

// Writes the end record, when one is wanted.
void write_end_record() {
    // After a read error the stream is cut short; an end record would make
    // it look complete.
    if (!settings.end_record || input_failed()) return;
    put_record(record_data, 0);
}

// Reads until count bytes are selected or the input ends and writes them as
// one data record; with none selected writes nothing. Returns the number of
// bytes selected.
uint16_t write_data_record(int16_t count) {
    uint16_t n = 0;
    const uint8_t *data = select_bytes(count, &n);
    if (n > 0) put_record(data, n);
    return n;
}

} // namespace

StreamEnd convert_stream() {
    input_exhausted = false;
    const bool skipping = settings.skip_count > 0;
    for (; settings.skip_count > 0; --settings.skip_count) {
        const uint8_t *byte = nullptr;
        input_exhausted = input_take(1, &byte) <= 0;
    }
    data_sum = 0;
    byte_position = 0;
    // A skip above 0 that ran to the end leaves nothing to convert: the skip
    // itself found it, or else the first read after it.
    StreamEnd end{false, 0, skipping && input_exhausted && !input_failed()};
    image_end = settings.load_address;
    wrap_reported = false;
    long_record_reported = false;

    // A skip that ran past the end leaves the loop without a call; the end
    // record is still owed then, as after a short last record.
    uint16_t last_count = 1;
    while (!input_exhausted) {
        last_count = write_data_record(signed16(settings.record_length));
        if (skipping && end.data_bytes == 0 && byte_position == 0 && !input_failed())
            end.skip_left_nothing = true;
        // The input ended where a record would begin: the end record goes
        // out at once, before the summary's first line.
        if (last_count == 0) write_end_record();
        end.data_bytes += last_count;
        if (channels_stream_cut()) {
            progress_end();
            return end;
        }
    }
    progress_end();
    console_print("End of file\n");
    if (last_count > 0) write_end_record();
    // The summary counts modulo 65536, read as signed.
    console_print("Total byte count =%dd, data checksum =%xh\n",
                  signed16(static_cast<uint16_t>(end.data_bytes)), data_sum);
    emit_char(0x1A);
    end.summarised = true;
    return end;
}
