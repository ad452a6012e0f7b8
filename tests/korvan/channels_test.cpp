// The output channels: the serial device as a real pseudo-terminal, pacing,
// device names and the failures of the file channel.
#include "korvan_run.h"
#include "raw_pty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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
    auto chunks = run_with_aux({"in.bin", "A", "M", "2000"}, r, started); // 200 ms a CR
    ASSERT_EQ(joined(chunks), STREAM);
    // The stream arrives in bursts: each pause separates the last checksum
    // digit of a record from its carriage return; the line feed and the next
    // record follow at once. A gap of 100 ms splits them: 100 ms from a pause
    // and from a burst alike, more than a busy machine keeps the reader or
    // the program waiting.
    std::vector<std::string> bursts{chunks[0].bytes};
    for (size_t i = 1; i < chunks.size(); ++i) {
        if (chunks[i].at - chunks[i - 1].at >= 100ms)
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

TEST_F(Channels, AuxDeviceThatCannotOpenIsReportedAndTheRunGoesOn) {
    RunResult r = korvan(dir, {"in.bin", "A", "F", "out.hex"});
    EXPECT_EQ(r.out, BANNER + console("Output to AUX\nSending output to out.hex\n") +
                         "End of file\r\n" + summary("3", "6"));
    EXPECT_EQ(r.err, "korvan: auxiliary device /nonexistent/aux: No such file or directory\n");
    EXPECT_EQ(dir.read("out.hex"), STREAM);
    EXPECT_EQ(r.status, 1);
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

TEST_F(Channels, DeviceNamesThatLeadToTheInputAreRefused) {
    RunOptions prn;
    prn.env = {"KORVAN_PRN=in.bin"};
    RunResult r = korvan(dir, {"in.bin", "F", "PRN"}, prn);
    EXPECT_EQ(r.out, BANNER + console("Sending output to PRN\n") + "\r\nCan't create PRN");
    EXPECT_EQ(r.err, "korvan: PRN: is the input file\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.read("in.bin"), IN_BIN);

    // The serial device is left off; the other channels get the stream.
    RunOptions aux_is_input;
    aux_is_input.env = {"KORVAN_AUX=in.bin"};
    r = korvan(dir, {"in.bin", "A", "F", "out.hex"}, aux_is_input);
    EXPECT_EQ(r.err, "korvan: auxiliary device in.bin: is the input file\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.read("in.bin"), IN_BIN);
    EXPECT_EQ(dir.read("out.hex"), STREAM);
}

TEST_F(Channels, RegularFilesReachedThroughDeviceNames) {
    RunOptions options;
    options.env = {"KORVAN_AUX=aux.cap", "KORVAN_PRN=prn.cap"};

    // A device name never creates a file.
    RunResult r = korvan(dir, {"in.bin", "F", "prn"}, options);
    EXPECT_EQ(r.err, "korvan: prn: No such file or directory\n");
    EXPECT_EQ(r.status, 1);
    r = korvan(dir, {"in.bin", "A"}, options);
    EXPECT_EQ(r.err, "korvan: auxiliary device aux.cap: No such file or directory\n");
    EXPECT_FALSE(dir.exists("prn.cap"));
    EXPECT_FALSE(dir.exists("aux.cap"));

    // A run that ends before the conversion leaves them as they were.
    const std::string old(1000, 'o');
    dir.write("aux.cap", old);
    dir.write("prn.cap", old);
    const std::vector<std::string> before_conversion[] = {
        {"in.bin", "A", "F", "PRN", "Q"},
        {"none.bin", "A", "F", "PRN"},
        {"in.bin", "A", "F", "no/dir.hex"},
    };
    for (const auto &args : before_conversion) {
        EXPECT_EQ(korvan(dir, args, options).status, 1) << args[0];
        EXPECT_EQ(dir.read("aux.cap"), old) << args.back();
        EXPECT_EQ(dir.read("prn.cap"), old) << args.back();
    }

    // Otherwise they get the stream alone: no old tail stays behind it.
    r = korvan(dir, {"in.bin", "A", "F", "LPT1:"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("aux.cap"), STREAM);
    EXPECT_EQ(dir.read("prn.cap"), STREAM);
}

TEST_F(Channels, EmptyDeviceVariableMeansUnset) {
    if (access("/dev/ttyS0", F_OK) == 0) GTEST_SKIP() << "/dev/ttyS0 exists here";
    RunOptions options;
    options.env = {"KORVAN_AUX="};
    RunResult r = korvan(dir, {"in.bin", "A"}, options);
    EXPECT_EQ(r.err, "korvan: auxiliary device /dev/ttyS0: No such file or directory\n");
}

TEST_F(Channels, RepeatedAuxOptionsKeepOneDeviceOpen) {
    dir.write("aux.cap", "");
    std::string words;
    for (int i = 0; i < 60; ++i) words += " A";
    RunOptions options;
    options.env = {"KORVAN_AUX=aux.cap"};
    RunResult r =
        korvan_script(dir, "ulimit -n 40 && exec \"$0\" in.bin" + words + " F out.hex", options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("out.hex"), STREAM);
    EXPECT_EQ(dir.read("aux.cap"), STREAM);
}

TEST_F(Channels, PacedRunCutShortLeavesWholeRecordsInTheFile) {
    // 2048 records of 75 characters at 100 us each take over 15 s.
    dir.write("big.bin", std::string(65536, 'k'));
    ASSERT_EQ(korvan(dir, {"big.bin", "F", "full.hex"}).status, 0);
    const std::string full = dir.read("full.hex");
    RunResult r = korvan_script(dir, "timeout -s INT 1.5 \"$0\" big.bin F cut.hex W 1; echo $?");
    // Timed out; the console's lines made by then, each written as it
    // ended, reached standard output.
    EXPECT_EQ(r.out, BANNER + console("Sending output to cut.hex\nDelay 1 between characters\n") +
                         "124\n");
    const std::string cut = dir.read("cut.hex");
    ASSERT_GE(cut.size(), 75u);
    EXPECT_LT(cut.size(), full.size());
    EXPECT_EQ(cut, full.substr(0, cut.size()));
    EXPECT_EQ(cut.substr(cut.size() - 2), "\r\n");
}

// A new output file is never more readable than its input, and always
// readable and writable by its owner: 0600 and the input's read and write
// bits for group and others, under the umask. A file that exists keeps its
// mode; an input that has no such bits of its own (a FIFO, a device) gives
// 0666 under the umask. Run as the test's user, and as an ordinary one.
TEST_F(Channels, NewOutputFileIsNoMoreReadableThanItsInput) {
    const struct {
        const char *why;
        const char *prepare; // shell commands that make the input and any output
        const char *umask;
        const char *input;
        mode_t mode;
    } cases[] = {
        {"private input", "cp in.bin f.bin; chmod 600 f.bin", "022", "f.bin", 0600},
        {"read-only input", "cp in.bin f.bin; chmod 444 f.bin", "022", "f.bin", 0644},
        {"group-readable input", "cp in.bin f.bin; chmod 640 f.bin", "022", "f.bin", 0640},
        {"executable input", "cp in.bin f.bin; chmod 755 f.bin", "000", "f.bin", 0644},
        {"input open to all", "cp in.bin f.bin; chmod 666 f.bin", "000", "f.bin", 0666},
        {"the umask still applies", "cp in.bin f.bin; chmod 666 f.bin", "077", "f.bin", 0600},
        {"an existing output keeps its mode",
         "cp in.bin f.bin; chmod 600 f.bin; : >out.hex; chmod 604 out.hex", "022", "f.bin", 0604},
        {"a device", ":", "000", "nul", 0666},
        {"a FIFO", "mkfifo -m 600 f.bin; (cat in.bin >f.bin &)", "000", "f.bin", 0666},
    };
    const bool root = getuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    for (const bool ordinary : {false, true}) {
        if (ordinary && !root) break; // the test's user is an ordinary one already
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.why) + (ordinary ? ", as nobody" : ""));
            const std::string as = ordinary ? "setpriv --reuid=65534 --regid=65534 "
                                              "--clear-groups "
                                            : "";
            // The program runs from a copy in the scratch folder, which every
            // user may reach, whatever the folder it was built in allows.
            const std::string script = "rm -f f.bin out.hex; cp \"$0\" prog; " + as +
                                       "sh -c 'umask " + c.umask + "; " + c.prepare +
                                       "; exec ./prog " + c.input + " F out.hex'";
            ASSERT_EQ(korvan_script(dir, script).status, 0);
            struct stat st {};
            ASSERT_EQ(stat(dir.file("out.hex").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.mode);
        }
    }
}

// A full disk under F alone leaves nothing to take the stream: the run reads
// no further and its console ends after the settings, without the summary.
TEST_F(Channels, FullDiskIsReportedWithStatusOne) {
    RunResult r = korvan(dir, {"in.bin", "F", "/dev/full"});
    EXPECT_EQ(r.out, BANNER + console("Sending output to /dev/full\n"));
    EXPECT_EQ(r.err, "korvan: /dev/full: No space left on device\n");
    EXPECT_EQ(r.status, 1);

    // A regular file name that leads to the full device.
    ASSERT_EQ(symlink("/dev/full", dir.file("full.hex").c_str()), 0);
    r = korvan(dir, {"in.bin", "F", "full.hex"});
    EXPECT_EQ(r.err, "korvan: full.hex: No space left on device\n");
    EXPECT_EQ(r.status, 1);
}

// Once its only channel has failed, nothing takes the stream: the rest of the
// record under way is not paced, however short the pause (W and M 1, 100 us),
// as the clock library that counts the sleeps shows.
TEST_F(Channels, StreamThatNothingTakesIsNotPaced) {
    dir.write("big.bin", random_image(255));
    RunOptions options;
    options.env = {"LD_PRELOAD=" CLOCK_SHIM, "ASAN_OPTIONS=verify_asan_link_order=0",
                   "KORVAN_CLOCK_REPORT=" + dir.file("clock.txt")};
    const RunResult r =
        korvan(dir, {"big.bin", "B", "255", "W", "1", "M", "1", "F", "/dev/full"}, options);
    EXPECT_EQ(r.err, "korvan: /dev/full: No space left on device\n");
    EXPECT_EQ(r.status, 1);
    const std::string clock = dir.read("clock.txt");
    EXPECT_EQ(clock.substr(0, clock.find(" invalid")), "sleeps 0");
}

// A run without pauses writes the file and a redirected console in large
// blocks. A file that stops growing part way (a size limit, whose signal
// the program ignores so that the write fails instead) is reported once; it
// is cut back to the whole record lines written, and the other channel
// still gets everything.
TEST_F(Channels, FileThatStopsGrowingPartWayIsReportedOnce) {
    dir.write("big.bin", random_image(1'000'000)); // 2.8 MB of hex: eleven blocks
    const std::string wrap = "korvan: warning: data past address FFFF wraps round to 0000\n";
    RunResult whole = korvan_script(dir, "exec \"$0\" big.bin X F whole.hex");
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.err, wrap + total_note(1'000'000));
    const std::string hex = dir.read("whole.hex");
    const std::string limit = "ulimit -f 1000; exec \"$0\" big.bin ";
    const std::string kept = "the file keeps the start of the stream";
    const std::string lines = hex.substr(0, hex.rfind('\n', 1000u * 1024 - 1) + 1);

    RunResult r = korvan_script(dir, limit + "X F whole.hex");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, wrap + "korvan: whole.hex: File too large\n" + total_note(1'000'000));
    EXPECT_TRUE(r.out == whole.out) << "the console gets everything";
    EXPECT_TRUE(dir.read("whole.hex") == lines) << kept << ", in whole lines";

    // Standard output redirected to a file under the limit.
    const std::string console_text = korvan(dir, {"big.bin", "X"}).out;
    r = korvan_script(dir, limit + "X >console.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, wrap + "korvan: standard output: File too large\n");
    EXPECT_TRUE(dir.read("console.txt") == console_text.substr(0, 1000u * 1024)) << kept;
}

// The process's own memory opens as a file, but its first block, at address
// 0, cannot be read.
TEST_F(Channels, ReadErrorEndsTheStreamWithoutAnEndRecordAndGivesStatusOne) {
    RunResult r = korvan(dir, {"/proc/self/mem", "F", "out.hex"});
    EXPECT_EQ(r.out, BANNER + console("Sending output to out.hex\n") + "End of file\r\n" +
                         summary("0", "0"));
    EXPECT_EQ(r.err, "korvan: /proc/self/mem: Input/output error\n");
    EXPECT_EQ(dir.read("out.hex"), "\x1A");
    EXPECT_EQ(r.status, 1);
}

TEST_F(Channels, TerminalShowsEachPacedRecordLineAsItEnds) {
    dir.write("two.bin", std::string(40, 'x')); // a record of 32 bytes, one of 8
    RawPty terminal;
    RunOptions options;
    options.stdout_path = terminal.slave_name();
    RunResult r;
    std::thread run([&] { r = korvan(dir, {"two.bin", "X", "W", "100"}, options); });
    auto chunks = terminal.read_until('\x1A', 60s);
    run.join();
    // The first record line reaches the terminal, ending in CR CR LF, while
    // the pauses of the second (10 ms for each of its 28 characters but CR)
    // are still to come; those of the end record and 0x1A, 130 ms, leave room
    // for a reader that a busy machine keeps waiting.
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
    EXPECT_GE(last_shown - first_shown, 28 * 10ms);
    EXPECT_EQ(r.status, 0);
}

} // namespace
