// The output channels: the serial device as a real pseudo-terminal, pacing,
// device names and the failures of the file channel.
#include "host.h"
#include "korvan_run.h"
#include "raw_pty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

const std::string IN_BIN = std::string("\x01\x02\x03", 3);
const std::string STREAM = ":03000000010203F7\r\n:00000001FF\r\n\x1A";

class Channels : public ::testing::Test {
  protected:
    void SetUp() override { dir.write("in.bin", IN_BIN); }

    // Runs the converter with the auxiliary device on a pseudo-terminal and
    // collects what the device receives.
    std::vector<RawPty::Chunk> run_with_aux(std::vector<std::string> args, RunResult &result,
                                            steady_clock::time_point &started) {
        RunOptions options;
        options.env = {"KORVAN_AUX=" + aux.slave_name()};
        started = steady_clock::now();
        std::thread run([&] { result = korvan(dir, args, options); });
        auto chunks = aux.read_until('\x1A', 60s);
        run.join();
        return chunks;
    }

    ScratchDir dir;
    RawPty aux;
};

TEST_F(Channels, AuxDeviceReceivesExactlyWhatTheFileHolds) {
    RunResult r;
    steady_clock::time_point started;
    auto chunks = run_with_aux({"in.bin", "A", "X", "F", "out.hex"}, r, started);
    EXPECT_EQ(joined(chunks), STREAM);
    EXPECT_EQ(dir.read("out.hex"), STREAM);
    EXPECT_EQ(
        r.out,
        BANNER + console("Output to AUX\nOutput to the console\nSending output to out.hex\n") +
            ":03000000010203F7\r\nEnd of file\r\n:00000001FF\r\n" + summary("3", "6") + "\x1A");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Channels, CharacterPauseComesBeforeEveryCharacterButCarriageReturns) {
    RunResult r;
    steady_clock::time_point started;
    auto chunks = run_with_aux({"in.bin", "A", "W", "50"}, r, started); // 5 ms a character
    ASSERT_EQ(joined(chunks), STREAM);
    // 31 of the 33 characters are not carriage returns.
    auto took = chunks.back().at - started;
    EXPECT_GE(took, 31 * 5ms);
    EXPECT_LT(took, 31 * 5ms * 4 + 2s);
}

TEST_F(Channels, RecordEndPauseFallsBeforeEachCarriageReturnOnly) {
    RunResult r;
    steady_clock::time_point started;
    auto chunks = run_with_aux({"in.bin", "A", "M", "400"}, r, started); // 40 ms a CR
    ASSERT_EQ(joined(chunks), STREAM);
    // The stream arrives in bursts: each pause separates the last checksum
    // digit of a record from its carriage return; the line feed and the next
    // record follow at once.
    std::vector<std::string> bursts{chunks[0].bytes};
    for (size_t i = 1; i < chunks.size(); ++i) {
        if (chunks[i].at - chunks[i - 1].at >= 30ms)
            bursts.push_back(chunks[i].bytes);
        else
            bursts.back() += chunks[i].bytes;
    }
    EXPECT_EQ(bursts,
              (std::vector<std::string>{":03000000010203F7", "\r\n:00000001FF", "\r\n\x1A"}));
}

TEST_F(Channels, PausesAreTakenWithNoChannelAndNegativeCountsMeanNone) {
    auto time_run = [&](std::vector<std::string> args) {
        auto start = steady_clock::now();
        EXPECT_EQ(korvan(dir, args).status, 0);
        return steady_clock::now() - start;
    };
    EXPECT_GE(time_run({"in.bin", "W", "100"}), 31 * 10ms);
    EXPECT_LT(time_run({"in.bin", "W", "65535", "M", "40000"}), 5s);
}

TEST(Pause, NeverShorterThanAsked) {
    for (int count : {1, 10, 37}) {
        auto start = steady_clock::now();
        host_pause(count);
        auto took = steady_clock::now() - start;
        EXPECT_GE(took, count * 100us);
        EXPECT_LT(took, count * 100us * 3 + 50ms);
    }
}

TEST_F(Channels, AuxDeviceThatCannotOpenIsReportedAndTheRunGoesOn) {
    RunResult r = korvan(dir, {"in.bin", "A", "F", "out.hex"});
    EXPECT_EQ(r.out, BANNER + console("Output to AUX\nSending output to out.hex\n") +
                         "End of file\r\n" + summary("3", "6"));
    EXPECT_EQ(r.err, "korvan: auxiliary device /nonexistent/aux: No such file or directory\n");
    EXPECT_EQ(dir.read("out.hex"), STREAM);
    EXPECT_EQ(r.status, 0);
}

TEST_F(Channels, DeviceNames) {
    // NUL takes the stream and keeps nothing, in any case, with a colon.
    for (const std::string name : {"NUL", "nul:", "Nul"}) {
        RunResult r = korvan(dir, {"in.bin", "F", name});
        EXPECT_EQ(r.out, BANNER + console("Sending output to " + name + "\n") + "End of file\r\n" +
                             summary("3", "6"));
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(dir.exists(name));
    }
    // As the input, NUL is empty.
    EXPECT_EQ(korvan(dir, {"nul", "X"}).out, BANNER + console("Output to the console\n") +
                                                 ":00000001FF\r\nEnd of file\r\n" +
                                                 summary("0", "0") + "\x1A");
    // A name with an extension is a disk file.
    korvan(dir, {"in.bin", "F", "nul.hex"});
    EXPECT_EQ(dir.read("nul.hex"), STREAM);
    // AUX as the output file name is the serial device.
    RunOptions options;
    options.env = {"KORVAN_AUX=" + aux.slave_name()};
    EXPECT_EQ(korvan(dir, {"in.bin", "F", "aux"}, options).status, 0);
    EXPECT_EQ(joined(aux.read_until('\x1A', 10s)), STREAM);
}

TEST_F(Channels, FullDiskIsReportedWithStatusOne) {
    RunResult r = korvan(dir, {"in.bin", "F", "/dev/full"});
    EXPECT_EQ(r.out, BANNER + console("Sending output to /dev/full\n") + "End of file\r\n" +
                         summary("3", "6"));
    EXPECT_EQ(r.err, "korvan: /dev/full: No space left on device\n");
    EXPECT_EQ(r.status, 1);

    // A regular file name that leads to the full device.
    symlink("/dev/full", dir.file("full.hex").c_str());
    r = korvan(dir, {"in.bin", "F", "full.hex"});
    EXPECT_EQ(r.err, "korvan: full.hex: No space left on device\n");
    EXPECT_EQ(r.status, 1);
}

TEST_F(Channels, ReadErrorEndsTheRecordsAndGivesStatusOne) {
    mkdir(dir.file("folder").c_str(), 0755);
    RunResult r = korvan(dir, {"folder", "F", "out.hex"});
    EXPECT_EQ(r.out, BANNER + console("Sending output to out.hex\n") + "End of file\r\n" +
                         summary("0", "0"));
    EXPECT_EQ(r.err, "korvan: folder: Is a directory\n");
    EXPECT_EQ(dir.read("out.hex"), ":00000001FF\r\n\x1A");
    EXPECT_EQ(r.status, 1);
}

TEST_F(Channels, TerminalShowsEachPacedRecordLineAsItEnds) {
    dir.write("two.bin", std::string(40, 'x')); // a record of 32 bytes, one of 8
    RawPty terminal;
    RunOptions options;
    options.stdout_path = terminal.slave_name();
    RunResult r;
    std::thread run([&] { r = korvan(dir, {"two.bin", "X", "W", "20"}, options); });
    auto chunks = terminal.read_until('\x1A', 60s);
    run.join();
    // The first record line reaches the terminal, ending in CR CR LF, while
    // the pauses of the second (2 ms for each of its 28 characters but CR)
    // are still to come.
    std::string shown = joined(chunks);
    size_t at = shown.find(":20000000");
    ASSERT_NE(at, std::string::npos);
    steady_clock::time_point first_shown{}, last_shown = chunks.back().at;
    std::string so_far;
    for (const auto &c : chunks) {
        so_far += c.bytes;
        if (so_far.find("\r\r\n", at) != std::string::npos) {
            first_shown = c.at;
            break;
        }
    }
    EXPECT_GE(last_shown - first_shown, 28 * 2ms);
    EXPECT_EQ(r.status, 0);
}

} // namespace
