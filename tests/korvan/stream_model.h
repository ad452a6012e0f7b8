// The tests' model of the record stream, and the means to compare streams:
// the bytes that a skip and a parity select, the stream korvan writes for
// them with its defaults, where two streams first differ, and all that a
// descriptor holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

// The bytes of input after the first skip that the parity keeps: -1 every
// byte, 0 those at even positions after the skip (E), 1 those at odd ones (O).
inline std::string selected_bytes(const std::string &input, size_t skip, int parity) {
    std::string selected;
    for (size_t at = skip; at < input.size(); ++at)
        if (parity < 0 || static_cast<int>((at - skip) & 1) == parity) selected += input[at];
    return selected;
}

// The selected bytes cut into records of length bytes from address 0000
// (wrapping at 64 KiB), with two's-complement checksums, the end record and
// 0x1A.
inline std::string model_stream(const std::string &selected, size_t length) {
    std::string stream;
    const char *digits = "0123456789ABCDEF";
    auto put = [&](unsigned byte, unsigned &sum) {
        stream += digits[(byte >> 4) & 0xF];
        stream += digits[byte & 0xF];
        sum += byte;
    };
    auto record = [&](unsigned type, unsigned address, const std::string &data) {
        unsigned sum = 0;
        stream += ':';
        put(data.size() & 0xFF, sum);
        put((address >> 8) & 0xFF, sum);
        put(address & 0xFF, sum);
        put(type, sum);
        for (char c : data) put(static_cast<uint8_t>(c), sum);
        unsigned ignored = 0;
        put((0x100 - (sum & 0xFF)) & 0xFF, ignored);
        stream += "\r\n";
    };
    unsigned address = 0;
    for (size_t at = 0; at < selected.size(); at += length) {
        const std::string data = selected.substr(at, length);
        record(0x00, address, data);
        address = (address + static_cast<unsigned>(data.size())) & 0xFFFF;
    }
    record(0x01, 0, "");
    stream += '\x1A';
    return stream;
}

// The first record line where the streams differ, or "same"; short enough
// for a failure message where the streams are megabytes long.
inline std::string first_difference(const std::string &got, const std::string &want) {
    if (got == want) return "same";
    size_t at = 0, line = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        if (got[at++] == '\n') ++line;
    const size_t start = got.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = start == std::string::npos || at == 0 ? 0 : start + 1;
    return "record line " + std::to_string(line + 1) + ", byte " + std::to_string(at) + " (of " +
           std::to_string(got.size()) + " and " + std::to_string(want.size()) + " bytes): \"" +
           got.substr(from, 80) + "\" against \"" + want.substr(from, 80) + "\"";
}

// All that the file open on fd holds, read from its start.
inline std::string read_fd(int fd) {
    std::string all;
    char buf[65536];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t got; (got = read(fd, buf, sizeof buf)) > 0;)
        all.append(buf, static_cast<size_t>(got));
    return all;
}
