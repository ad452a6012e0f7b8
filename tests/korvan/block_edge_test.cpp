// Records whose bytes straddle the edge of the 256 KiB input block: the
// built program's stream, on the whole-record path and on the paths that
// take one character at a time, against a model of the records.
#include "korvan_run.h"
#include "stream_model.h"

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

// The stream the model gives for the form.
std::string model_stream(const std::string &input, const Form &f) {
    return ::model_stream(selected_bytes(input, f.skip, f.parity), f.length);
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
