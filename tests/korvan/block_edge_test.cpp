// Records whose bytes straddle the edge of the 256 KiB input block: the
// built program's stream, on the whole-record path and on the paths that
// take one character at a time, against a model of the records.
#include "korvan_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr size_t BLOCK = size_t{256} * 1024;

struct Form {
    size_t size;     // of the input
    uint16_t skip;   // option S
    int parity;      // -1: every byte, 0: E, 1: O
    uint16_t length; // option B
};

// The bytes after the skip that the parity keeps, cut into records from
// address 0000 (wrapping at 64 KiB), with two's-complement checksums, the end
// record and 0x1A.
std::string model_stream(const std::string &input, const Form &f) {
    std::string selected;
    for (size_t at = f.skip; at < input.size(); ++at)
        if (f.parity < 0 || static_cast<int>((at - f.skip) & 1) == f.parity) selected += input[at];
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
    for (size_t at = 0; at < selected.size(); at += f.length) {
        const std::string data = selected.substr(at, f.length);
        record(0x00, address, data);
        address = (address + static_cast<unsigned>(data.size())) & 0xFFFF;
    }
    record(0x01, 0, "");
    stream += '\x1A';
    return stream;
}

std::vector<std::string> option_words(const Form &f) {
    std::vector<std::string> words;
    if (f.skip > 0) words.insert(words.end(), {"S", std::to_string(f.skip)});
    if (f.parity >= 0) words.push_back(f.parity == 0 ? "E" : "O");
    words.insert(words.end(), {"B", std::to_string(f.length)});
    return words;
}

std::string described(const Form &f) {
    std::string s = "size " + std::to_string(f.size);
    for (const auto &w : option_words(f)) s += " " + w;
    return s;
}

// The first record line where the streams differ, or "same".
std::string first_difference(const std::string &got, const std::string &want) {
    if (got == want) return "same";
    size_t at = 0, line = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        if (got[at++] == '\n') ++line;
    const size_t start = got.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = start == std::string::npos || at == 0 ? 0 : start + 1;
    return "record line " + std::to_string(line + 1) + " (of " + std::to_string(got.size()) +
           " and " + std::to_string(want.size()) + " bytes): \"" + got.substr(from, 80) +
           "\" against \"" + want.substr(from, 80) + "\"";
}

// After the skip the block edge falls at position BLOCK - skip; the comment
// says how the record that holds it is split between the two blocks.
const Form FORMS[] = {
    {270000, 1, -1, 32},             // 31 | 1
    {270000, 0, -1, 32},             // records end at the edge
    {BLOCK + 1, 1, -1, 32},          // 31 | 1, and the input ends with that record
    {270000, 0, -1, 1000},           // 144 | 856
    {270000, 1000, -1, 1024},        // 24 | 1000
    {270000, 65535, -1, 256},        // 1 | 255
    {270000, 0, 0, 17},              // E: 131072 selected before the edge, 2 | 15
    {270000, 0, 0, 16},              // E: records end at the edge
    {270000, 3, 1, 7},               // O after an odd skip: 2 | 5
    {2 * BLOCK + 5000, 0, -1, 1000}, // two edges: 144 | 856, then 288 | 712
};

TEST(BlockEdge, TheModelWritesTheKnownRecords) {
    EXPECT_EQ(model_stream("\x01\x02\x03", {3, 0, -1, 32}),
              ":03000000010203F7\r\n:00000001FF\r\n\x1A");
    EXPECT_EQ(model_stream("\x10\x11\x12\x13\x14", {5, 0, 0, 32}),
              ":03000000101214C7\r\n:00000001FF\r\n\x1A");
    EXPECT_EQ(model_stream("\x10\x11\x12\x13", {4, 1, 1, 1}),
              ":0100000012ED\r\n:00000001FF\r\n\x1A");
}

// No pause and a regular output file: the encoder hands over whole record
// lines.
TEST(BlockEdge, WholeRecordsToARegularFile) {
    ScratchDir dir;
    for (const Form &f : FORMS) {
        const std::string input = random_image(f.size);
        dir.write("in.bin", input);
        std::vector<std::string> args{"in.bin"};
        const auto words = option_words(f);
        args.insert(args.end(), words.begin(), words.end());
        args.insert(args.end(), {"F", "out.hex"});
        const RunResult r = korvan(dir, args);
        EXPECT_EQ(r.status, 0) << described(f) << r.err;
        EXPECT_EQ(first_difference(dir.read("out.hex"), model_stream(input, f)), "same")
            << described(f);
    }
}

// A serial device (a regular file standing for it) makes every character
// leave on its own.
TEST(BlockEdge, OneCharacterAtATimeToTheSerialDevice) {
    ScratchDir dir;
    RunOptions options;
    options.env = {"KORVAN_AUX=aux.hex"};
    for (const Form &f : FORMS) {
        const std::string input = random_image(f.size);
        dir.write("in.bin", input);
        dir.write("aux.hex", "");
        std::vector<std::string> args{"in.bin", "A"};
        const auto words = option_words(f);
        args.insert(args.end(), words.begin(), words.end());
        const RunResult r = korvan(dir, args, options);
        EXPECT_EQ(r.status, 0) << described(f) << r.err;
        EXPECT_EQ(first_difference(dir.read("aux.hex"), model_stream(input, f)), "same")
            << described(f);
    }
}

// An output file that is no regular file takes one character at a time too.
TEST(BlockEdge, OneCharacterAtATimeToAFifo) {
    ScratchDir dir;
    for (const Form &f : FORMS) {
        const std::string input = random_image(f.size);
        dir.write("in.bin", input);
        std::string command =
            "rm -f pipe && mkfifo pipe && { cat pipe >fifo.hex & } && \"$0\" in.bin";
        for (const auto &w : option_words(f)) command += " " + w;
        command += " F pipe >/dev/null; status=$?; wait; exit $status";
        const RunResult r = korvan_script(dir, command);
        EXPECT_EQ(r.status, 0) << described(f) << r.err;
        EXPECT_EQ(first_difference(dir.read("fifo.hex"), model_stream(input, f)), "same")
            << described(f);
    }
}

} // namespace
