// The record encoder on arbitrary input bytes and settings. The first bytes
// of the fuzz input choose the settings; the rest is the image. The stream
// written to the file channel is parsed back: every record well formed, its
// checksum right, its data the selected bytes at consecutive addresses, one
// end record when one is wanted, and one 0x1A at the very end. The stream is
// made twice, with whole record lines and with single characters through
// emit_char, and both must be the same; and the progress line's plan, made
// beforehand, counts exactly its characters.
#include "channels.h"
#include "console.h"
#include "encoder.h"
#include "input.h"
#include "progress.h"
#include "settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) abort();                                                                 \
    } while (0)

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    abort(); // only upper-case digits are ever written
}

int byte_at(const std::string &line, size_t index) {
    return hex_value(line[1 + 2 * index]) * 16 + hex_value(line[2 + 2 * index]);
}

std::string read_all(int fd) {
    std::string all;
    char buf[65536];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t got; (got = read(fd, buf, sizeof buf)) > 0;)
        all.append(buf, static_cast<size_t>(got));
    return all;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO); // the summary goes to the console
    close(null_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 8) return 0;
    reset_settings();
    settings.load_address = static_cast<uint16_t>(data[0] << 8 | data[1]);
    settings.start_address = static_cast<uint16_t>(data[2] << 8 | data[3]);
    settings.record_length = static_cast<uint16_t>(1 + ((data[4] << 8 | data[5]) % 1024));
    settings.skip_count = data[6] & 0x3F;
    settings.one_parity_only = data[7] & 1;
    settings.wanted_parity = (data[7] >> 1) & 1;
    settings.checksum_adjust = (data[7] & 4) ? 0 : 1;
    settings.end_record = !(data[7] & 8);
    settings.to_file = true;
    const uint16_t load = settings.load_address;
    const size_t skip = settings.skip_count; // the conversion counts it down
    const std::string image(reinterpret_cast<const char *>(data) + 8, size - 8);
    const StreamPlan plan = plan_stream(static_cast<long long>(image.size()));

    // Both files live in memory; the channels open them by name.
    const auto convert = [&](bool whole_records) {
        settings.load_address = load;
        settings.skip_count = static_cast<uint16_t>(skip);
        const int image_file = memfd_create("input", 0);
        const int stream_file = memfd_create("output", 0);
        CHECK(write(image_file, image.data(), image.size()) == static_cast<ssize_t>(image.size()));
        const std::string image_name = "/proc/self/fd/" + std::to_string(image_file);
        const std::string stream_name = "/proc/self/fd/" + std::to_string(stream_file);
        CHECK(input_open(image_name.c_str()));
        settings.output_name = stream_name.c_str();
        CHECK(file_channel_open() == FileOpen::opened);
        channels_begin();
        channels.whole_records = whole_records;
        byte_position = 0;
        input_exhausted = false;
        convert_stream();
        console_flush();
        CHECK(file_channel_close());
        std::string stream = read_all(stream_file);
        close(stream_file);
        close(input_handle);
        close(image_file);
        return stream;
    };
    const std::string stream = convert(true);
    CHECK(convert(false) == stream);

    // What the records must hold.
    std::string selected;
    for (size_t pos = skip; pos < image.size(); ++pos) {
        size_t position = pos - skip;
        if (!settings.one_parity_only || (position & 1) == settings.wanted_parity)
            selected += image[pos];
    }

    CHECK(!stream.empty() && stream.back() == '\x1A');
    CHECK(plan.characters == static_cast<long long>(stream.size()));
    std::string seen;
    uint16_t address = load;
    int end_records = 0;
    size_t at = 0;
    while (at + 1 < stream.size()) {
        size_t end = stream.find("\r\n", at);
        CHECK(end != std::string::npos && end > at);
        const std::string line = stream.substr(at, end - at);
        at = end + 2;
        CHECK(line[0] == ':' && line.size() % 2 == 1 && line.size() >= 11);
        const size_t n = (line.size() - 11) / 2;
        int sum = 0;
        for (size_t i = 0; i < 5 + n; ++i) sum += byte_at(line, i);
        CHECK((sum & 0xFF) == (settings.checksum_adjust ? 0x00 : 0xFF));
        CHECK(static_cast<size_t>(byte_at(line, 0)) == n % 256);
        const auto field = static_cast<uint16_t>(byte_at(line, 1) << 8 | byte_at(line, 2));
        if (byte_at(line, 3) == 1) {
            CHECK(n == 0 && field == settings.start_address && end_records++ == 0);
            continue;
        }
        CHECK(byte_at(line, 3) == 0 && n > 0 && end_records == 0 && field == address);
        CHECK(n <= static_cast<size_t>(signed16(settings.record_length)));
        for (size_t i = 0; i < n; ++i) seen += static_cast<char>(byte_at(line, 4 + i));
        address = static_cast<uint16_t>(address + n);
    }
    CHECK(at + 1 == stream.size());
    CHECK(seen == selected);
    CHECK(end_records == (settings.end_record ? 1 : 0));
    CHECK(data_sum == [&] {
        uint16_t s = 0;
        for (char c : selected) s = static_cast<uint16_t>(s + static_cast<uint8_t>(c));
        return s;
    }());
    return 0;
}
