// Runs that nothing can take: a serial device that did not open and was the
// only channel, every channel failed on the way; and the writes a pipe gets,
// which only pacing needs one character at a time.
#include "korvan_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <unistd.h>

using namespace std::chrono;

namespace {

class StreamEnd : public ::testing::Test {
  protected:
    ScratchDir dir;
};

TEST_F(StreamEnd, OnlyChannelThatDidNotOpenEndsTheRunBeforeConverting) {
    dir.write("in.bin", random_image(2000));
    // W 10 and M 100 would take 7 s of pauses.
    const auto start = steady_clock::now();
    RunResult r = korvan(dir, {"in.bin", "A", "W", "10", "M", "100"});
    EXPECT_LT(steady_clock::now() - start, 3s);
    EXPECT_EQ(r.out, BANNER + console("Output to AUX\nDelay 10 between characters\n"
                                      "Delay 100 at end of record\n"));
    EXPECT_EQ(r.err, "korvan: auxiliary device /nonexistent/aux: No such file or directory\n");
    EXPECT_EQ(r.status, 1);

    // Beside a file that opened, the run goes on and the file gets everything.
    ASSERT_EQ(korvan(dir, {"in.bin", "F", "whole.hex"}).status, 0);
    r = korvan(dir, {"in.bin", "A", "F", "out.hex"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "korvan: auxiliary device /nonexistent/aux: No such file or directory\n");
    EXPECT_EQ(dir.read("out.hex"), dir.read("whole.hex"));

    // A run that asks for no channel at all still gives its summary.
    r = korvan(dir, {"in.bin"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Total byte count =2000d"), std::string::npos);
}

TEST_F(StreamEnd, BrokenPipeOnTheOnlyChannelEndsTheRunQuietlyBySigpipe) {
    dir.write("big.bin", random_image(20'000'000)); // 56 MB of hex
    const auto start = steady_clock::now();
    RunResult r = korvan_script(
        dir, "\"$0\" big.bin X 2>err.txt | head -c 10 >/dev/null; echo ${PIPESTATUS[0]}");
    EXPECT_LT(steady_clock::now() - start, 20s);
    EXPECT_EQ(r.out, "141\n"); // 128 + SIGPIPE
    EXPECT_EQ(dir.read("err.txt"), "korvan: warning: data past address FFFF wraps round to 0000\n");

    // With the file on as well, the file still gets the whole stream.
    dir.write("in.bin", random_image(300'000));
    ASSERT_EQ(korvan(dir, {"in.bin", "F", "whole.hex"}).status, 0);
    r = korvan_script(dir, "\"$0\" in.bin X F out.hex 2>err.txt | head -c 10 >/dev/null; "
                           "echo ${PIPESTATUS[0]}");
    EXPECT_EQ(r.out, "1\n");
    EXPECT_EQ(dir.read("err.txt"), "korvan: warning: data past address FFFF wraps round to 0000\n"
                                   "korvan: standard output: Broken pipe\n" +
                                       total_note(300'000));
    EXPECT_TRUE(dir.read("out.hex") == dir.read("whole.hex"));
}

// When every channel asked for has failed, the run reads and pauses no
// further: an endless input or 56 s of pauses end at once, each reason said
// once, with status 1. The console ends as a run cut short does, without
// the summary of the whole input.
TEST_F(StreamEnd, RunThatNothingTakesAnyMoreEndsAtOnce) {
    dir.write("in.bin", random_image(2000)); // W 100: 56 s of pauses
    const struct {
        const char *script;
        std::string out, err;
    } cases[] = {
        {"\"$0\" /dev/zero F /dev/full", console("Sending output to /dev/full\n"),
         "korvan: /dev/full: No space left on device\n"},
        {"\"$0\" in.bin W 100 F /dev/full",
         console("Delay 100 between characters\nSending output to /dev/full\n"),
         "korvan: /dev/full: No space left on device\n"},
        {"\"$0\" /dev/zero X F /dev/full >/dev/full 2>&1; echo $? >&2", "",
         ""}, // nothing can be said: checked by the status alone
        {"mkfifo p && { head -c 100 p >/dev/null & } && \"$0\" /dev/zero F p",
         console("Sending output to p\n"),
         "korvan: warning: data past address FFFF wraps round to 0000\nkorvan: p: Broken pipe\n"},
        {"mkfifo q && { head -c 100 q >/dev/null & } && \"$0\" in.bin W 100 F q",
         console("Delay 100 between characters\nSending output to q\n"),
         "korvan: q: Broken pipe\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        const auto start = steady_clock::now();
        const RunResult r =
            korvan_script(dir, std::string("timeout 60 bash -c '") + c.script + "' \"$0\"");
        EXPECT_LT(steady_clock::now() - start, 30s);
        if (c.out.empty()) {
            EXPECT_EQ(r.err, "1\n");
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, BANNER + c.out);
        EXPECT_EQ(r.err, c.err);
    }

    // Standard output named by F, as the only channel, ends as X | head does.
    const RunResult r = korvan_script(dir, "timeout 60 \"$0\" /dev/zero F /dev/stdout 2>/dev/null "
                                           "| head -c 100 >/dev/null; echo ${PIPESTATUS[0]}");
    EXPECT_EQ(r.out, "141\n");
}

// Any other failed write on the only channel ends the run too: the input is
// read no further, so the program feeding it is stopped by SIGPIPE.
TEST_F(StreamEnd, FullDiskOnTheOnlyChannelStopsReadingTheInput) {
    RunResult r = korvan_script(dir, "head -c 100000000 /dev/zero | \"$0\" /dev/stdin X "
                                     ">/dev/full 2>err.txt; echo ${PIPESTATUS[*]}");
    // head stopped by SIGPIPE, or told EPIPE where the signal is ignored;
    // korvan's status 1.
    EXPECT_TRUE(r.out == "141 1\n" || r.out == "1 1\n") << r.out;
    EXPECT_EQ(dir.read("err.txt"), "korvan: warning: data past address FFFF wraps round to 0000\n"
                                   "korvan: standard output: No space left on device\n");
}

// An unpaced run writes a FIFO in blocks, as it writes a regular file; a
// paced one writes it a character at a time, for the pacing to reach it.
TEST_F(StreamEnd, FifoGetsBlocksWithoutPausesAndCharactersWithThem) {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    dir.write("in.bin", random_image(100'000)); // 240,639 bytes of hex
    ASSERT_EQ(korvan(dir, {"in.bin", "F", "whole.hex"}).status, 0);
    const std::string whole = dir.read("whole.hex");
    // LeakSanitizer, in a sanitizer build, cannot run under a tracer.
    const std::string count_writes = "export ASAN_OPTIONS=detect_leaks=0; "
                                     "mkfifo p && { cat p >got.hex & } && "
                                     "strace -qq -e trace=write -e signal=none -o trace.txt \"$0\" "
                                     "in.bin F p $PACE >/dev/null && "
                                     "wait && grep -c -v '^write([12],' trace.txt";
    RunResult r = korvan_script(dir, "PACE=; " + count_writes);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_LE(std::stoi(r.out), 4) << "blocks of 256 KiB";
    EXPECT_TRUE(dir.read("got.hex") == whole);

    dir.write("in.bin", random_image(100));
    ASSERT_EQ(korvan(dir, {"in.bin", "F", "whole.hex"}).status, 0);
    unlink(dir.file("p").c_str());
    r = korvan_script(dir, "PACE='W 1'; " + count_writes);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::stoul(r.out), dir.read("whole.hex").size()) << "one write per character";
    EXPECT_EQ(dir.read("got.hex"), dir.read("whole.hex"));
}

} // namespace
