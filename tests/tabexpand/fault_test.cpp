// Faults met part way through a copy, on the built program: a file-size
// limit, a read error, failures one after another, a non-blocking standard
// output, and an output that is not a regular file.
#include "piece_model.h"
#include "program_run.h"

#include "expand.h"
#include "text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The start of a shell command line that preloads the libraries given.
std::string preloading(const std::string &libraries) {
    return "LD_PRELOAD='" + libraries + "' ASAN_OPTIONS=verify_asan_link_order=0 ";
}

// The start of a shell command line that preloads the fault library.
std::string with_faults() { return preloading(FAULT_SHIM); }

// What a copy of input writes, by the plain model of the piece rules.
std::string expansion(const std::string &input) {
    return model_copy(input, PIECE_LENGTH + 1).output;
}

long count_marks(const std::string &console) {
    EXPECT_EQ(console.find_first_not_of("* "), std::string::npos) << "marks only";
    return static_cast<long>(console.size() / 2);
}

// Under `ulimit -f` a write past the limit fails with "File too large" instead
// of ending the process by SIGXFSZ, which the program ignores: the failure is
// said as any other, with status 1, and the file keeps the 1024 bytes that
// `ulimit -f 1` lets through. Nothing here ignores SIGXFSZ for the program.
TEST(FileSizeLimit, WritePastItFailsWithItsReason) {
    const BigText long_text = big_text(100000);
    ASSERT_GT(long_text.output.size(), 3U * TRANSFER_SIZE) << "several transfers";
    std::string short_input;
    for (int i = 0; i < 300; ++i) short_input += "a\tb\n";
    struct Case {
        const char *name;
        std::string input;
        std::string output;
    } cases[] = {
        {"DuringTheCopy", long_text.input, long_text.output},
        {"AtTheClose", short_input, expansion(short_input)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.output.size(), 1024U);
        ScratchDir dir;
        dir.write("notes.txt", c.input);
        RunResult run = run_in_shell(dir, "ulimit -f 1; exec \"$0\" \"$@\"", {"notes.txt"});
        EXPECT_EQ(run.status, 1) << "-1 is the end by a signal";
        EXPECT_EQ(run.err, "tabexpand: notes.tab: File too large\n");
        EXPECT_TRUE(dir.read("notes.tab") == c.output.substr(0, 1024)) << "the start of the copy";
    }
}

// Standard output is limited as well: its failure is the console's, said once,
// and the copy, within the limit, is whole.
TEST(FileSizeLimit, StandardOutputPastItIsReported) {
    std::string input; // a piece per "x": one byte of copy, two of marks
    for (int i = 0; i < 1000; ++i) input += "x\x1a";
    ScratchDir dir;
    dir.write("notes.txt", input);
    RunResult run = run_in_shell(dir, "ulimit -f 1; exec \"$0\" \"$@\" >marks.out", {"notes.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tabexpand: standard output: File too large\n");
    EXPECT_EQ(dir.read("notes.tab"), std::string(1000, 'x'));
    EXPECT_EQ(dir.read("marks.out"), marks(1001).substr(0, 1024));

    for (const char *word : {"--version", "--help"}) {
        SCOPED_TRACE(word);
        run = run_in_shell(dir, "ulimit -f 0; exec \"$0\" \"$@\" >answer.out", {word});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tabexpand: standard output: File too large\n");
        EXPECT_EQ(dir.read("answer.out"), "");
    }
}

// A write failure at the end of the copy: the last full transfer, or the rest
// written at the close, fails at the limit. It is still said, with status 1,
// and the file keeps what the limit let through.
TEST(FileSizeLimit, FailureSeenOnlyAtTheEndIsReported) {
    const BigText text = big_text(40000);
    ASSERT_GT(text.output.size(), 2U * TRANSFER_SIZE + 100000);
    ASSERT_LT(text.output.size(), 3U * TRANSFER_SIZE - 100000) << "the copy ends in the third";
    struct Case {
        const char *name;
        long limit_kib;
    } cases[] = {
        {"InTheRestWrittenAtTheClose", 2 * TRANSFER_SIZE / 1024 + 50},
        {"InTheLastFullTransfer", TRANSFER_SIZE / 1024 + 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.write("notes.txt", text.input);
        RunResult run = run_in_shell(
            dir, "trap '' XFSZ; ulimit -f " + std::to_string(c.limit_kib) + "; exec \"$0\" \"$@\"",
            {"notes.txt"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tabexpand: notes.tab: File too large\n");
        EXPECT_TRUE(dir.read("notes.tab") ==
                    text.output.substr(0, static_cast<size_t>(c.limit_kib) * 1024))
            << "the file holds the start of the copy";
    }
}

// A read that fails part way: everything expanded from the text read before it
// is written, the marks of its whole pieces have been shown, the read error is
// said, and the status is 1.
TEST(ReadError, TextReadBeforeItIsWrittenWhole) {
    const BigText text = big_text(60000);
    ASSERT_GT(text.input.size(), 3U * TRANSFER_SIZE);
    for (long after : {0L, 5L, 100000L, 600000L, 1500000L}) {
        SCOPED_TRACE("the read failing after " + std::to_string(after) + " bytes");
        ScratchDir dir;
        dir.write("notes.txt", text.input);
        const std::string prefix = text.input.substr(0, static_cast<size_t>(after));
        RunResult run =
            run_in_shell(dir,
                         with_faults() + "FAIL_READ_PATH=\"$PWD/notes.txt\" FAIL_READ_AFTER=" +
                             std::to_string(after) + " exec \"$0\" \"$@\"",
                         {"notes.txt"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tabexpand: notes.txt: Input/output error\n");
        const std::string copied = dir.read("notes.tab");
        EXPECT_EQ(copied.size(), expansion(prefix).size());
        EXPECT_TRUE(copied == expansion(prefix)) << "the expansion of what was read";
        EXPECT_EQ(count_marks(run.out), std::count(prefix.begin(), prefix.end(), '\n'))
            << "a mark for every whole piece read";
    }
}

// The close of the .tab that fails at the last moment (EIO, as a device or a
// network file system may say) is a failed write: the name and the reason,
// with status 1, after a whole copy and, said after the read error, after a
// read that failed part way.
TEST(CloseFailure, OfTheOutputIsSaidWithItsReason) {
    const std::string text = "a\tb\nc\td\n";
    struct Case {
        const char *why;
        const char *read_fails; // the shell words that make the read fail, if any
        std::string err;
        std::string copied;
    } cases[] = {
        {"a whole copy", "", "tabexpand: notes.tab: Input/output error\n", "a   b\r\nc   d\r\n"},
        {"a read that failed after the first line",
         "FAIL_READ_PATH=\"$PWD/notes.txt\" FAIL_READ_AFTER=4 ",
         "tabexpand: notes.txt: Input/output error\ntabexpand: notes.tab: Input/output error\n",
         "a   b\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        dir.write("notes.txt", text);
        const RunResult run =
            run_in_shell(dir,
                         preloading(std::string(FAIL_CLOSE_SHIM) + " " + FAULT_SHIM) +
                             c.read_fails + "FAIL_CLOSE_PATH=\"$PWD/notes.tab\" exec \"$0\" \"$@\"",
                         {"notes.txt"});
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(dir.read("notes.tab"), c.copied);
    }
}

// A read fails for other reasons than EIO as well, some of them numbered above
// EAGAIN, which alone (with EWOULDBLOCK) is waited for: each is said with its
// reason, at once. The program gets 20 seconds.
TEST(ReadError, EveryReasonIsSaidAtOnce) {
    for (int error : {EIO, EINVAL, ETIMEDOUT}) {
        SCOPED_TRACE(std::strerror(error));
        ScratchDir dir;
        dir.write("notes.txt", "a\tb\n");
        RunResult run = run_in_shell(dir,
                                     with_faults() +
                                         "FAIL_READ_PATH=\"$PWD/notes.txt\" FAIL_READ_AFTER=0 "
                                         "FAIL_READ_ERRNO=" +
                                         std::to_string(error) + " exec timeout 20 \"$0\" \"$@\"",
                                     {"notes.txt"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string("tabexpand: notes.txt: ") + std::strerror(error) + "\n");
        EXPECT_EQ(dir.read("notes.tab"), "");
    }
}

// A failed write stops the copy: a transfer of the .tab that fails is said,
// and the read error that the copy would have met later never comes.
TEST(FailureOrder, WriteFailureStopsTheCopyBeforeALaterReadError) {
    const BigText text = big_text(60000);
    ScratchDir dir;
    dir.write("notes.txt", text.input);
    RunResult run =
        run_in_shell(dir,
                     with_faults() + "FAIL_WRITE_PATH=\"$PWD/notes.tab\" FAIL_WRITE_AFTER=1000 "
                                     "FAIL_READ_PATH=\"$PWD/notes.txt\" FAIL_READ_AFTER=600000 "
                                     "exec \"$0\" \"$@\"",
                     {"notes.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tabexpand: notes.tab: No space left on device\n");
    EXPECT_TRUE(dir.read("notes.tab") == text.output.substr(0, 1000));
}

// A read error first, then the write of the rest of the text at the close
// fails: both are said, in that order. The output is a link to /dev/full (the
// read fails within the first transfer), or a file under a size limit inside
// the last, partial transfer.
TEST(FailureOrder, ReadErrorThenAFailedLastWriteAreBothSaid) {
    const BigText text = big_text(60000);
    auto read_fails = [](long after) {
        return "FAIL_READ_PATH=\"$PWD/notes.txt\" FAIL_READ_AFTER=" + std::to_string(after) +
               " exec \"$0\" \"$@\"";
    };
    ASSERT_GT(expansion(text.input.substr(0, 600000)).size(), 600U * 1024);
    struct Case {
        const char *name;
        long after;
        std::string script;
        const char *reason;
    } cases[] = {
        {"Device", 100000, with_faults() + read_fails(100000), "No space left on device"},
        {"SizeLimit", 600000, "trap '' XFSZ; ulimit -f 600; " + with_faults() + read_fails(600000),
         "File too large"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.write("notes.txt", text.input);
        const bool device = std::string(c.name) == "Device";
        if (device) {
            ASSERT_EQ(symlink("/dev/full", dir.file("notes.tab").c_str()), 0);
        }
        RunResult run = run_in_shell(dir, c.script, {"notes.txt"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string("tabexpand: notes.txt: Input/output error\n"
                                       "tabexpand: notes.tab: ") +
                               c.reason + "\n");
        if (!device) {
            const std::string read = text.input.substr(0, static_cast<size_t>(c.after));
            EXPECT_TRUE(dir.read("notes.tab") == expansion(read).substr(0, 600U * 1024));
        }
    }
}

// The built program with standard output on a pipe whose writing end is
// non-blocking, as a caller may leave it, read slowly: 4 KiB every 2 ms, and
// only the first `take` bytes when take is not negative, the reading end then
// closed.
struct PipeRun {
    std::string out;
    std::string err;
    int status = -1;
};

PipeRun run_on_nonblocking_pipe(const ScratchDir &dir, const std::vector<std::string> &args,
                                long take) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    EXPECT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
    const std::string err_path = dir.file("err.out");
    Launch how{.program = TABEXPAND_BIN, .args = args, .cwd = dir.path()};
    how.out.fd = ends[1];
    how.err = {.path = err_path, .flags = O_WRONLY | O_CREAT | O_TRUNC};
    how.closed = {ends[0]};
    const pid_t child = launch(how);
    close(ends[1]);
    PipeRun run;
    char buffer[4096];
    for (;;) {
        if (take >= 0 && static_cast<long>(run.out.size()) >= take) break;
        ssize_t got = read(ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        run.out.append(buffer, static_cast<size_t>(got));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = read_file(err_path);
    return run;
}

// A non-blocking standard output that is full is waited for, not taken as
// broken: the slow reader gets every mark, status 0. A reader that goes away
// is still a failure, and the copy is still whole.
TEST(NonBlockingOutput, SlowReaderGetsTheWholeStream) {
    const BigText text = big_text(100000); // 200 KB of marks, three pipes full
    ScratchDir dir;
    dir.write("notes.txt", text.input);
    PipeRun run = run_on_nonblocking_pipe(dir, {"notes.txt"}, -1);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out == marks(text.lines + 1)) << "every mark, " << run.out.size() << " bytes";
    EXPECT_TRUE(dir.read("notes.tab") == text.output);

    run = run_on_nonblocking_pipe(dir, {"notes.txt"}, 1000);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tabexpand: standard output: Broken pipe\n");
    EXPECT_TRUE(dir.read("notes.tab") == text.output);
}

// The same for a non-blocking standard input read as CON:, whose writer is
// slow: the program waits for the text and copies it whole.
TEST(NonBlockingOutput, SlowNonBlockingInputIsWaitedFor) {
    ScratchDir dir;
    const std::string script = "{ printf 'a\\tb\\n'; sleep 0.3; printf 'c\\td\\n'; } | "
                               "{ python3 -c 'import os; os.set_blocking(0, False)' && "
                               "exec \"$0\" CON:; }";
    RunResult run = run_in_shell(dir, script, {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, marks(3));
    EXPECT_EQ(dir.read("CON:.tab"), "a   b\r\nc   d\r\n");
}

// An output that is not a regular file, a FIFO, is written by the copy as
// well: while its reader holds the first transfer back, the copy waits and shows no mark for later
// text; when the reader goes away, the copy stops at the failed write.
TEST(FifoOutput, IsWrittenAtOnceAndTheCopyStopsAtTheFailedWrite) {
    const BigText text = big_text(100000);
    ASSERT_GT(text.output.size(), 4U * TRANSFER_SIZE);
    ScratchDir dir;
    dir.write("notes.txt", text.input);
    ASSERT_EQ(mkfifo(dir.file("notes.tab").c_str(), 0600), 0);
    RunResult run = run_in_shell(
        dir, "{ head -c 1000 >got; sleep 0.5; } <notes.tab & exec \"$0\" \"$@\"", {"notes.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tabexpand: notes.tab: Broken pipe\n");
    EXPECT_EQ(dir.read("got"), text.output.substr(0, 1000));
    // The pieces of the first transfer, which the reader held back, and no more.
    const std::string first = text.output.substr(0, TRANSFER_SIZE);
    EXPECT_LE(count_marks(run.out), std::count(first.begin(), first.end(), '\n'));
    EXPECT_GT(count_marks(run.out), 0);
}

} // namespace
