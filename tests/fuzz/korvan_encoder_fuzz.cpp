// The record encoder on arbitrary input bytes and settings. The first bytes
// of the fuzz input choose the settings; the rest is the image. The stream
// written to the file channel is parsed back: every record well formed, its
// checksum right, its data the selected bytes at consecutive addresses, one
// end record when one is wanted, and one 0x1A at the very end; and the
// progress line's plan, made beforehand, counts exactly its characters.
#include "channels.h"
#include "command_line.h"
#include "encoder.h"
#include "run.h"
#include "settings.h"
#include "stream_plan.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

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

std::string hex_word(uint16_t value) {
    char word[8];
    snprintf(word, sizeof word, "%X", value);
    return word;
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
    const auto load = static_cast<uint16_t>(data[0] << 8 | data[1]);
    const auto start = static_cast<uint16_t>(data[2] << 8 | data[3]);
    const int length = 1 + ((data[4] << 8 | data[5]) % 1024);
    const size_t skip = data[6] & 0x3F;
    const std::string image(reinterpret_cast<const char *>(data) + 8, size - 8);

    // Both files live in memory; the run opens them by name.
    const int image_file = memfd_create("input", 0);
    CHECK(write(image_file, image.data(), image.size()) == static_cast<ssize_t>(image.size()));
    const std::string image_name = "/proc/self/fd/" + std::to_string(image_file);
    std::vector<std::string> words{image_name,          "L", hex_word(load),         "R",
                                   hex_word(start),     "B", std::to_string(length), "S",
                                   std::to_string(skip)};
    if (data[7] & 1) words.emplace_back((data[7] & 2) ? "O" : "E");
    if (data[7] & 4) words.emplace_back("Z");
    if (data[7] & 8) words.emplace_back("N");
    words.emplace_back("F");
    words.emplace_back(); // the output's name, for each run
    std::vector<char *> argv(words.size());
    const auto point = [&] {
        for (size_t i = 0; i < words.size(); ++i) argv[i] = words[i].data();
    };
    point();

    // The plan is made from the options before the run begins.
    reset_settings();
    CHECK(read_options(static_cast<int>(argv.size()), argv.data()).refusal == Refusal::none);
    const StreamPlan plan = plan_stream(static_cast<long long>(image.size()), settings);

    const int stream_file = memfd_create("output", 0);
    words.back() = "/proc/self/fd/" + std::to_string(stream_file);
    point();
    CHECK(run_conversion(static_cast<int>(argv.size()), argv.data()) == 0);
    CHECK(channels.whole_lines);
    const std::string stream = read_all(stream_file);
    close(stream_file);
    close(image_file);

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
