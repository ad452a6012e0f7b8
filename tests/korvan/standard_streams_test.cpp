// Standard streams that arrive closed, full or broken, and inputs that are
// not plain writable files: none of it may cost a byte of a file or of the
// serial device.
#include "host_diagnostics.h"
#include "korvan_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

class StandardStreams : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.write("big.bin", input);
        dir.write("aux.cap", "");
        options.env = {"KORVAN_AUX=aux.cap"}; // the serial device is a capture file
        normal = korvan_script(dir, "exec \"$0\" big.bin X A F big.hex", options);
        ASSERT_EQ(normal.status, 0) << normal.err;
        ASSERT_EQ(normal.err, "korvan: warning: data past address FFFF wraps round to 0000\n" +
                                  total_note(200'000));
        normal_hex = dir.read("big.hex");
        ASSERT_EQ(dir.read("aux.cap"), normal_hex);
    }

    // Over 64 KiB, so that the stream fills a pipe many times over.
    const std::string input = random_image(200'000);
    ScratchDir dir;
    RunOptions options;
    RunResult normal;
    std::string normal_hex;
};

// A closed standard stream that /dev/null cannot replace would be taken by
// the first file opened: the program gives up before it opens any, and says
// why when standard error is open.
TEST_F(StandardStreams, ClosedStreamWithoutDevNullEndsWithStatusOne) {
    const std::string preload =
        "LD_PRELOAD='" NO_DEV_NULL_LIBRARY "' ASAN_OPTIONS=verify_asan_link_order=0 ";
    const std::string refused = "korvan: /dev/null: Permission denied\n";
    const struct {
        const char *closing;
        std::string err;
    } cases[] = {{"<&-", refused}, {">&-", refused}, {"2>&-", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.closing);
        std::remove(dir.file("out.hex").c_str());
        RunResult r =
            korvan_script(dir, preload + "exec \"$0\" big.bin X F out.hex " + c.closing, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(dir.exists("out.hex"));
    }
    // With every stream open, /dev/null is not needed.
    RunResult r = korvan_script(dir, preload + "exec \"$0\" big.bin F out.hex", options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("out.hex"), normal_hex);
}

TEST_F(StandardStreams, ClosedDescriptorsCostNoByte) {
    const struct {
        std::string closed;
        bool stdout_open, stderr_open;
    } cases[] = {
        {"<&-", true, true},
        {">&-", false, true},
        {"2>&-", true, false},
        {"<&- >&- 2>&-", false, false},
    };
    for (const auto &[closed, stdout_open, stderr_open] : cases) {
        RunResult r = korvan_script(dir, "exec \"$0\" big.bin X A F big.hex " + closed, options);
        EXPECT_EQ(r.status, 0) << closed;
        EXPECT_EQ(dir.read("big.bin"), input) << closed;
        EXPECT_EQ(dir.read("big.hex"), normal_hex) << closed;
        EXPECT_EQ(dir.read("aux.cap"), normal_hex) << closed;
        if (stdout_open) {
            EXPECT_EQ(r.out, normal.out) << closed;
        }
        EXPECT_EQ(r.err, stderr_open ? normal.err : "") << closed;
    }
}

// With the serial device the console is written at each line's end and
// fails before the wrap warning; without it, in large blocks (a pipe on a
// second thread), after it. Either way the failure is reported once, and the
// note on the total follows the summary.
TEST_F(StandardStreams, FailedConsoleIsReportedOnceAndTheChannelsStillGetEverything) {
    const struct {
        std::string words;
        bool fails_first;
    } paths[] = {{"big.bin X A F big.hex", true}, {"big.bin X F big.hex", false}};
    // The test runner ignores SIGPIPE, and children inherit that: give the
    // converter the default action, which would kill it.
    const std::pair<std::string, std::string> ends[] = {
        {"env --default-signal=PIPE \"$0\" WORDS | head -c 10 >/dev/null; exit ${PIPESTATUS[0]}",
         "korvan: standard output: Broken pipe\n"},
        {"exec \"$0\" WORDS >/dev/full", "korvan: standard output: No space left on device\n"},
    };
    for (const auto &path : paths) {
        for (auto [script, err] : ends) {
            script.replace(script.find("WORDS"), 5, path.words);
            dir.write("big.hex", "");
            dir.write("aux.cap", "");
            RunResult r = korvan_script(dir, script, options);
            EXPECT_EQ(r.status, 1) << script;
            const std::string wrap =
                "korvan: warning: data past address FFFF wraps round to 0000\n";
            EXPECT_EQ(r.err, (path.fails_first ? err + wrap : wrap + err) + total_note(200'000))
                << script;
            EXPECT_EQ(dir.read("big.hex"), normal_hex) << script;
            EXPECT_EQ(dir.read("aux.cap"), path.fails_first ? normal_hex : "") << script;
        }
    }
}

// A pipe that the caller left non-blocking, with a reader that is slow to
// start and then takes a little at a time: a full pipe is waited for, not
// taken for a broken one. Both ways the console is written: 512 characters
// at a time (with the serial device) and in large blocks; and a wait that a
// signal cuts into (interrupted_poll_shim.cpp, which ends a process that
// polls again and again with status 99) is taken again.
TEST_F(StandardStreams, NonBlockingStandardOutputWithASlowReaderGetsTheWholeStream) {
    const std::string interrupted =
        "LD_PRELOAD='" INTERRUPTED_POLL_SHIM "' ASAN_OPTIONS=verify_asan_link_order=0 ";
    const struct {
        std::string words;
        std::string preload;
    } cases[] = {{"big.bin X A F big.hex", ""},
                 {"big.bin X F big.hex", ""},
                 {"big.bin X F big.hex", interrupted}};
    for (const auto &c : cases) {
        const std::string &words = c.words;
        SCOPED_TRACE(c.preload + words);
        const RunResult plain = korvan_script(dir, "exec \"$0\" " + words, options);
        dir.write("big.hex", "");
        dir.write("aux.cap", "");
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        ASSERT_EQ(fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
        std::string shown;
        std::thread reader([&] {
            std::this_thread::sleep_for(200ms);
            char chunk[16384];
            for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;) {
                shown.append(chunk, static_cast<size_t>(got));
                std::this_thread::sleep_for(2ms);
            }
        });
        // The shell hands the program the pipe's end itself, O_NONBLOCK and all.
        const RunResult r = korvan_script(
            dir, c.preload + "exec \"$0\" " + words + " >&" + std::to_string(ends[1]), options);
        close(ends[1]);
        reader.join();
        close(ends[0]);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, normal.err);
        EXPECT_TRUE(shown == plain.out) << shown.size() << " of " << plain.out.size();
        EXPECT_EQ(dir.read("big.hex"), normal_hex);
    }
}

TEST_F(StandardStreams, InputsThatAreNotPlainWritableFiles) {
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    RunResult r = korvan_script(dir, "cat big.bin >fifo & exec \"$0\" fifo F fifo.hex");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("fifo.hex"), normal_hex);

    // A read-only input, read by a user who may not write it.
    if (getuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to run as another user";
    chmod(dir.path().c_str(), 0777);
    chmod(dir.file("big.bin").c_str(), 0444);
    r = korvan_script(dir, "exec setpriv --reuid=65534 --regid=65534 --clear-groups "
                           "\"$0\" big.bin F ro.hex");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("ro.hex"), normal_hex);
}

} // namespace
