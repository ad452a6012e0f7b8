// The Intel HEX stream: records, checksums, addresses, selection and the
// summary, checked on the files and the console the built program writes.
#include "korvan_run.h"
#include "raw_pty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

std::string counting(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(i * 7 + 3);
    return s;
}

// The record lines of a stream, without their CR LF; the stream must end in
// CR LF and 0x1A.
std::vector<std::string> records(const std::string &stream) {
    EXPECT_GE(stream.size(), 1u);
    EXPECT_EQ(stream.back(), '\x1A');
    std::vector<std::string> lines;
    size_t at = 0;
    while (at + 1 < stream.size()) {
        size_t end = stream.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "record without CR LF at " << at;
            break;
        }
        lines.push_back(stream.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

int byte_at(const std::string &line, size_t index) {
    return std::stoi(line.substr(1 + 2 * index, 2), nullptr, 16);
}

// The sum of all bytes of a record line, checksum included, modulo 256.
int record_sum(const std::string &line) {
    int sum = 0;
    for (size_t i = 0; 1 + 2 * i < line.size(); ++i) sum += byte_at(line, i);
    return sum & 0xFF;
}

class RecordStream : public ::testing::Test {
  protected:
    // Converts `input` with `options`, writing the stream to out.hex.
    std::string convert(const std::string &input, std::vector<std::string> options = {}) {
        dir.write("in.bin", input);
        options.insert(options.begin(), "in.bin");
        options.push_back("F");
        options.push_back("out.hex");
        last = korvan(dir, options);
        EXPECT_EQ(last.status, 0);
        return dir.read("out.hex");
    }
    ScratchDir dir;
    RunResult last;
};

TEST_F(RecordStream, WorkedExampleToTheByte) {
    EXPECT_EQ(convert(bytes({1, 2, 3}), {"L", "100"}), ":03010000010203F6\r\n:00000001FF\r\n\x1A");
    EXPECT_EQ(dir.read("out.hex").size(), 33u);
    EXPECT_EQ(convert(bytes({1, 2, 3}), {"L", "100", "Z"}),
              ":03010000010203F5\r\n:00000001FE\r\n\x1A");
}

TEST_F(RecordStream, ChecksumsMakeEveryRecordSumToZeroOrOnes) {
    for (bool ones : {false, true}) {
        std::vector<std::string> options{"L", "ABCD", "R", "FEDC", "B", "17"};
        if (ones) options.push_back("Z");
        auto lines = records(convert(counting(300), options));
        ASSERT_EQ(lines.size(), 19u); // 17 full records, one of 11 bytes, the end record
        for (const auto &line : lines) EXPECT_EQ(record_sum(line), ones ? 0xFF : 0x00) << line;
    }
}

TEST_F(RecordStream, RecordBoundaries) {
    auto exact = records(convert(counting(32)));
    ASSERT_EQ(exact.size(), 2u);
    EXPECT_EQ(exact[0].substr(0, 9), ":20000000");
    EXPECT_EQ(exact[1], ":00000001FF");

    auto one_over = records(convert(counting(33)));
    ASSERT_EQ(one_over.size(), 3u);
    EXPECT_EQ(one_over[1].substr(0, 9), ":01002000");

    EXPECT_EQ(convert(""), ":00000001FF\r\n\x1A");
    EXPECT_EQ(convert("", {"N"}), "\x1A");
    EXPECT_EQ(convert(bytes({0xAA}), {"N"}), ":01000000AA55\r\n\x1A");
}

// A pipeline's input is /dev/stdin: read in whatever pieces the pipe hands
// over (here many, each short of the input's block), it gives the stream
// that the file gives.
TEST_F(RecordStream, PipeThroughDevStdinGivesTheStreamOfTheFile) {
    const std::string from_file = convert(random_image(600 * 1024 + 3), {"S", "5", "O", "B", "17"});
    RunResult r = korvan_script(dir, "cat in.bin | \"$0\" /dev/stdin S 5 O B 17 F out.hex");
    EXPECT_EQ(r.out, last.out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("out.hex"), from_file);
}

TEST_F(RecordStream, ParitySelectionRunsAcrossRecordsAndAfterTheSkip) {
    const std::string five = bytes({0x10, 0x11, 0x12, 0x13, 0x14});
    EXPECT_EQ(records(convert(five, {"E"}))[0], ":03000000101214C7");
    EXPECT_EQ(records(convert(five, {"O"}))[0], ":020000001113DA");
    EXPECT_EQ(records(convert(five, {"E", "O"}))[0], ":020000001113DA");
    EXPECT_EQ(records(convert(bytes({0x10, 0x11, 0x12, 0x13}), {"S", "1", "E"}))[0],
              ":020000001113DA");

    // Three-byte records of odd bytes: the parity count does not restart per
    // record, and addresses advance by the selected bytes only.
    auto lines = records(convert(counting(14), {"O", "B", "3"}));
    ASSERT_EQ(lines.size(), 4u);
    const std::string input = counting(14);
    for (size_t r = 0; r < 3; ++r) {
        size_t n = std::stoul(lines[r].substr(1, 2), nullptr, 16);
        EXPECT_EQ(std::stoul(lines[r].substr(3, 4), nullptr, 16), 3 * r);
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(byte_at(lines[r], 4 + i), static_cast<uint8_t>(input[2 * (3 * r + i) + 1]));
    }
    EXPECT_EQ(last.out.substr(last.out.find("Total")), summary("7", "16C"));
}

TEST_F(RecordStream, StartAddressAndAddressWrap) {
    EXPECT_EQ(records(convert("", {"R", "1234"}))[0], ":00123401B9");
    auto lines = records(convert(counting(40), {"L", "FFF0"}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 9), ":20FFF000");
    EXPECT_EQ(lines[1].substr(0, 9), ":08001000");
}

TEST_F(RecordStream, DataPastFFFFIsWarnedAboutOnce) {
    const std::string warning = "korvan: warning: data past address FFFF wraps round to 0000\n";
    const struct {
        size_t size;
        std::vector<std::string> options;
        size_t selected; // data bytes in the stream
        bool warned;
    } cases[] = {
        {65536, {}, 65536, false}, // ends exactly at FFFF
        {65537, {}, 65537, true},
        {70000, {"B", "255"}, 70000, true}, // many records past FFFF, one line
        {16, {"L", "FFF0"}, 16, false},
        {17, {"L", "FFF0"}, 17, true},            // the record itself crosses FFFF
        {48, {"L", "FFF0", "B", "16"}, 48, true}, // a record after one that ends at FFFF
        {131072, {"E"}, 65536, false},            // only the selected bytes count
    };
    for (const auto &c : cases) {
        const std::string stream = convert(counting(c.size), c.options);
        EXPECT_EQ(last.err,
                  (c.warned ? warning : "") +
                      (c.selected > 32767 ? total_note(static_cast<long long>(c.selected)) : ""))
            << c.size;
        // The stream is what it always was: every selected byte in a record.
        size_t data_chars = 0;
        for (const auto &line : records(stream)) data_chars += line.size() - 11;
        EXPECT_EQ(data_chars, 2 * c.selected) << c.size;
    }
}

TEST_F(RecordStream, LongRecordsShowTheirLengthModulo256) {
    for (auto [length, field] :
         {std::pair{256, "00"}, std::pair{300, "2C"}, std::pair{1024, "00"}}) {
        auto lines =
            records(convert(counting(static_cast<size_t>(length)), {"B", std::to_string(length)}));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].substr(1, 2), field);
        EXPECT_EQ(lines[0].size(), 1 + 2 * (4u + static_cast<size_t>(length) + 1));
        EXPECT_EQ(record_sum(lines[0]), 0);
    }
}

TEST_F(RecordStream, SummaryWrapsAtSixteenBits) {
    convert(std::string(40000, '\xFF'));
    EXPECT_EQ(last.out.substr(last.out.find("Total")), summary("-25536", "A3C0")); // 40000 * 255
    convert(std::string(65536, '\x01'));
    EXPECT_EQ(last.out.substr(last.out.find("Total")), summary("0", "0"));
}

TEST_F(RecordStream, SkipPastTheEndStillWritesTheEndRecordAfterTheMessage) {
    dir.write("in.bin", counting(5));
    RunResult r = korvan(dir, {"in.bin", "S", "9", "X", "F", "out.hex"});
    EXPECT_EQ(r.out,
              BANNER + console("Skip 9 bytes\nOutput to the console\nSending output to out.hex\n") +
                  "End of file\r\n:00000001FF\r\n" + summary("0", "0") + "\x1A");
    EXPECT_EQ(dir.read("out.hex"), ":00000001FF\r\n\x1A");
}

TEST_F(RecordStream, ConsoleOrderOfRecordsAndMessages) {
    // A short last record: the end record comes after "End of file".
    dir.write("short.bin", bytes({1, 2, 3}));
    EXPECT_EQ(korvan(dir, {"short.bin", "X"}).out,
              BANNER + console("Output to the console\n") +
                  ":03000000010203F7\r\nEnd of file\r\n:00000001FF\r\n" + summary("3", "6") +
                  "\x1A");

    // Input ending on a record boundary: the end record comes first.
    dir.write("full.bin", bytes({1, 2, 3, 4}));
    EXPECT_EQ(korvan(dir, {"full.bin", "X", "B", "2"}).out,
              BANNER + console("Output to the console\n2 Byte records\n") +
                  ":020000000102FB\r\n:020002000304F5\r\n:00000001FF\r\nEnd of file\r\n" +
                  summary("4", "A") + "\x1A");
}

TEST_F(RecordStream, ConsoleOnATerminalEndsRecordsInCrCrLf) {
    dir.write("in.bin", bytes({1, 2, 3}));
    RawPty terminal;
    RunOptions on_terminal;
    on_terminal.stdout_path = terminal.slave_name();
    EXPECT_EQ(korvan(dir, {"in.bin", "X"}, on_terminal).status, 0);
    // The final 0x1A is followed by a line end, so that the prompt after the
    // run starts a line of its own.
    EXPECT_EQ(terminal.read_until_end("\x1A\r\n", 10s),
              BANNER + console("Output to the console\n") +
                  ":03000000010203F7\r\r\nEnd of file\r\n:00000001FF\r\r\n" + summary("3", "6") +
                  "\x1A\r\n");
}

} // namespace
